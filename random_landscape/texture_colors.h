// Ready-made colours for land-cover painters: a fixed colour plus a random brightening
// drawn from the landscape generator, so that painted ground is grainy, not flat.
#pragma once

#include <cstdint>

#include "platform/image/bitmap.h"
#include "platform/math/vector_types.h"

namespace nesoria {

// ColorToVector(color) with one draw r = Random() * noise added to all four components.
Vector4f NoisyColor(Color32 color, float noise);
// NoisyColor of sand (255, 216, 113), blue (0, 0, 255) and green (0, 128, 0) with noise
// 0.05; x and y are ignored. One draw each.
Vector4f TextureSand(int32_t x, int32_t y);
Vector4f TextureBlue(int32_t x, int32_t y);
Vector4f TextureGreen(int32_t x, int32_t y);

}  // namespace nesoria
