// The texts the window shows: the status line of the caption and the camera position of the
// bar, formatted exactly as the program has always shown them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/math/path_math.h"
#include "platform/math/vector_types.h"

namespace nesoria {

// "%.1f FPS - %d  %s: %d%%" (two blanks after the triangle count).
std::string FormatStatusLine(double framesPerSecond, int32_t triangles, const std::string& task,
                             int32_t taskProgress);
// "%.3f,%.3f,%.3f".
std::string FormatCameraPosition(const Vector3f& position);
// The same for a place in double, as far out as it lies.
std::string FormatCameraPosition(const Vector3d& position);

}  // namespace nesoria
