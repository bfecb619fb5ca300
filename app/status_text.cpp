/*
 * Builds the status texts with snprintf, measuring each one first so that no length limit cuts it.
 */
#include "app/status_text.h"

#include <cstdio>
#include <vector>

namespace nesoria {

namespace {
template <typename... Args>
std::string Format(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  // One byte more for the terminating zero; a negative n (a formatting error) leaves just that
  // byte, so the text comes out empty.
  std::vector<char> buffer(size_t(n > 0 ? n : 0) + 1);
  std::snprintf(buffer.data(), buffer.size(), format, args...);
  return std::string(buffer.data());
}
}  // namespace

std::string FormatStatusLine(double framesPerSecond, int32_t triangles, const std::string& task,
                             int32_t taskProgress) {
  // "%%" prints one percent sign: 59.94 and 40 give "59.9 FPS - ... 40%".
  return Format("%.1f FPS - %d  %s: %d%%", framesPerSecond, int(triangles), task.c_str(),
                int(taskProgress));
}

std::string FormatCameraPosition(const Vector3f& p) {
  return Format("%.3f,%.3f,%.3f", double(p.x), double(p.y), double(p.z));
}

}  // namespace nesoria
