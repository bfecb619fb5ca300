// Ready-made colours for land-cover painters: a fixed colour with random brightening.
#include "random_landscape/texture_colors.h"

#include "random_landscape/random_generator.h"

namespace nesoria {

Vector4f NoisyColor(Color32 color, float noise) {
  // One draw serves all components; separate draws would tint the grain and shift every later draw
  // of the tile.
  const float r = float(Random() * noise);
  const Vector4f c = ColorToVector(color);
  return {c.x + r, c.y + r, c.z + r, c.w + r};
}

Vector4f TextureSand(int32_t, int32_t) { return NoisyColor(0x0071D8FF, 0.05f); }
Vector4f TextureBlue(int32_t, int32_t) { return NoisyColor(0x00FF0000, 0.05f); }
Vector4f TextureGreen(int32_t, int32_t) { return NoisyColor(0x00008000, 0.05f); }

}  // namespace nesoria
