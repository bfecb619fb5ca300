// Bitmaps made for tests.
#pragma once

#include "platform/image/bitmap.h"

namespace nesoria {

// A `w` x `h` bitmap of colour `c` throughout.
inline Bitmap24 Filled(int w, int h, Color32 c) {
  Bitmap24 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, c);
  return b;
}

}  // namespace nesoria
