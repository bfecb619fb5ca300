// The caption's status line and the bar's camera position, formatted as always.
#include "app/world/status_text.h"

#include "platform/base/format.h"

namespace nesoria {
std::string FormatStatusLine(double framesPerSecond, int32_t triangles, const std::string& task,
                             int32_t taskProgress) {
  return Format("%.1f FPS - %d  %s: %d%%", framesPerSecond, int(triangles), task.c_str(),
                int(taskProgress));
}

std::string FormatCameraPosition(const Vector3f& p) {
  return Format("%.3f,%.3f,%.3f", double(p.x), double(p.y), double(p.z));
}

std::string FormatCameraPosition(const Vector3d& p) {
  return Format("%.3f,%.3f,%.3f", p.x, p.y, p.z);
}

}  // namespace nesoria
