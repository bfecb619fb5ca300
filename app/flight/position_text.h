// The camera position of the bar, formatted exactly as the program has always shown it.
#pragma once

#include <string>

#include "platform/math/path_math.h"
#include "platform/math/vector_types.h"

namespace nesoria {

// "%.3f,%.3f,%.3f".
std::string FormatCameraPosition(const Vector3f& position);
// The same for a place in double, as far out as it lies.
std::string FormatCameraPosition(const Vector3d& position);

}  // namespace nesoria
