// Texture synthesis helpers: a land tile's texture as its bitmaps (TileTexture) and as the
// materials they become, and the two pixel operations of the texture
// (CustomRandomHDS::BuildTexture, texture_synthesis.cpp): turning a lit colour into a pixel
// and blending the pixels on either side of a seam.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/math/vector_types.h"

namespace nesoria {

class CustomRandomHDS;
class LibMaterial;

// A land tile's texture as BuildTexture paints it, seams blended: one bitmap per renderer
// tile, each tileSize * TextureScale texels a side.
struct TileTexture {
  int32_t tiles = 0;     // renderer tiles a side
  int32_t tileSize = 0;  // map cells a side of a renderer tile
  // Renderer tile (i, j)'s bitmap at parts[j * tiles + i].
  std::vector<Bitmap24> parts;

  bool Empty() const { return parts.empty(); }
  // Renderer tile (i, j)'s bitmap, or nullptr outside the texture.
  const Bitmap24* Part(int32_t i, int32_t j) const {
    if (i < 0 || j < 0 || i >= tiles || j >= tiles || parts.size() != size_t(tiles) * size_t(tiles))
      return nullptr;
    return &parts[size_t(j) * size_t(tiles) + size_t(i)];
  }
  // The bitmaps side by side, first row of the first part first (the southernmost); an empty
  // bitmap for an empty texture. Throws std::runtime_error for parts of unequal sides.
  Bitmap24 Whole() const;
};

// The texture material of one part, as a land tile's materials are: `image` (taken), no
// wrapping, lit by nothing but itself (white emission).
std::unique_ptr<LibMaterial> LandTileMaterial(std::string name, Bitmap24 image);
// The materials of `tile`'s texture (taken), one per part in the order of the parts, named by
// TileMaterialName: what the tile's bitmaps become where it is adopted.
std::vector<std::unique_ptr<LibMaterial>> LandTileMaterials(const CustomRandomHDS& tile,
                                                            TileTexture texture);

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
