// Texture synthesis helpers: loading the program's JPEG texture images, and the two pixel
// operations of a land tile's texture (CustomRandomHDS::BuildTexture, texture_synthesis.cpp):
// turning a lit colour into a pixel and blending the pixels on either side of a seam.
#pragma once

#include <cstdint>
#include <string>

#include "platform/image/bitmap.h"
#include "platform/math/vector_types.h"

namespace nesoria {

// Per channel (c1 + c2) / 2, rounding down; the high byte is 0.
Color32 MeanColor(Color32 color1, Color32 color2);

// The pixel of a colour: each of red, green and blue becomes the low 8 bits of
// Round(channel x 255) (nearest, ties to even). Channels are expected in 0..1; the caller
// clamps from above, and a negative channel keeps the low bits of its rounded value.
struct RGBTriple {
  uint8_t blue, green, red;  // the byte order of a 24-bit scan line
};
RGBTriple MakeRGBTriple(const Vector4f& color);

}  // namespace nesoria
