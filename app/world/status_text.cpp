// The caption's status line, formatted as always.
#include "app/world/status_text.h"

#include "platform/base/format.h"

namespace nesoria {

std::string FormatStatusLine(double framesPerSecond, int32_t triangles, const std::string& task,
                             int32_t taskProgress) {
  // 59.96, 1200, "Idle" and 0 give "60.0 FPS - 1200  Idle: 0%".
  return Format("%.1f FPS - %d  %s: %d%%", framesPerSecond, int(triangles), task.c_str(),
                int(taskProgress));
}

}  // namespace nesoria
