// The bar's camera position, formatted as always.
#include "app/flight/position_text.h"

#include "platform/base/format.h"

namespace nesoria {

std::string FormatCameraPosition(const Vector3f& p) {
  return Format("%.3f,%.3f,%.3f", double(p.x), double(p.y), double(p.z));
}

std::string FormatCameraPosition(const Vector3d& p) {
  return Format("%.3f,%.3f,%.3f", p.x, p.y, p.z);
}

}  // namespace nesoria
