// A land tile as the far field keeps it: the heights of its map resampled on a coarse grid and
// its texture reduced, a few KiB in all. It is made from the same land tile the near field
// draws (the same seed, heights and texture), so a far island is that island, coarser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace nesoria {

class Bitmap24;
class CustomRandomHDS;

// Heights a side of a far tile: every (Size / 32)th point of the land tile's map.
inline constexpr int32_t cFarTileSamples = 33;
// Texels a side of a far tile's texture.
inline constexpr int32_t cFarTileTexels = 32;

struct FarTile {
  int32_t x = 0;  // land tile grid position
  int32_t z = 0;
  // cFarTileSamples^2 heights (internal units, rounded to 16 bits as the renderer's tiles hold
  // them), row by row: heights[r * cFarTileSamples + c] is map point (c * step, r * step).
  std::vector<int16_t> heights;
  // cFarTileTexels^2 texels, blue-green-red as the land tile's own texture, row by row from
  // the land tile's first map row.
  std::vector<uint8_t> texels;
  int16_t highest = 0;  // the largest of `heights`
  // Memory held, the object included.
  size_t Bytes() const { return sizeof(FarTile) + heights.capacity() * 2 + texels.capacity(); }
};

// The texture of the land tile's renderer tile (i, j), or nullptr when it has none.
using LandTileTexturePart = std::function<const Bitmap24*(int32_t i, int32_t j)>;

// Reduces land tile (x, z). Requires a map whose Size is a multiple of 32 and, for the texture,
// every renderer tile's part (rendererTileSize samples a side, each
// rendererTileSize * TextureScale texels a side, whose side the reduction divides): a missing
// or odd-sized part throws std::runtime_error naming the tile and the part. Heights are the
// map's own points, rounded as HeightData rounds them; each texel is the rounded mean of the
// block of texels it covers.
FarTile ReduceLandTile(int32_t x, int32_t z, const CustomRandomHDS& tile,
                       const LandTileTexturePart& part, int32_t rendererTileSize);

}  // namespace nesoria
