// A 24-bit bitmap: rows of blue, green, red triples, scan lines and single pixels.
#include "platform/image/bitmap.h"

#include "platform/base/assertion.h"

namespace nesoria {

Bitmap24::Bitmap24(int width, int height) : width_(width), height_(height) {
  NESORIA_ASSERT(width >= 0 && height >= 0);
  data_.assign(size_t(width) * size_t(height) * 3, 0);
}

Bitmap24::Bitmap24(int width, int height, Uninitialised) : width_(width), height_(height) {
  NESORIA_ASSERT(width >= 0 && height >= 0);
  data_.resize(size_t(width) * size_t(height) * 3);
}

}  // namespace nesoria
