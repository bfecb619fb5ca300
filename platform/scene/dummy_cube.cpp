// The dummy cube: an invisible scene object whose frame carries its children.
#include "platform/scene/dummy_cube.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace nesoria {

void DummyCube::SetCubeSize(float size) {
  if (!(size > 0) || !std::isfinite(size))
    throw std::invalid_argument("DummyCube::SetCubeSize: must be positive and finite, got " +
                                std::to_string(size));
  cubeSize_ = size;
}

}  // namespace nesoria
