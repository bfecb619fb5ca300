// The reduction of a land tile to a far tile: point-sampled heights, box-filtered texture.
#include "random_landscape/far_tile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/image/bitmap.h"
#include "random_landscape/custom_random_hds.h"

namespace nesoria {

// Works in two passes, heights then texture, each checked before it starts; a part that fails its
// check throws midway, so the caller gets a whole tile or none.
FarTile ReduceLandTile(int32_t x, int32_t z, const CustomRandomHDS& tile,
                       const LandTileTexturePart& part, int32_t rendererTileSize) {
  const int32_t size = tile.Size();
  const MapOfSingle& map = tile.HeightMap();
  const std::string name = "(" + std::to_string(x) + ", " + std::to_string(z) + ")";
  // The map needs Size + 1 points a side because the last sample reads index Size itself: with 128
  // cells the step is 4, and sample 32 reads point 128.
  if (size <= 0 || size % (cFarTileSamples - 1) != 0 || map.Width() != size + 1 ||
      map.Height() != size + 1)
    throw std::runtime_error("far tile " + name + ": the map is not a multiple of " +
                             std::to_string(cFarTileSamples - 1) + " cells a side");
  if (rendererTileSize <= 0 || size % rendererTileSize != 0)
    throw std::runtime_error("far tile " + name + ": no renderer tile size that divides the map");

  FarTile far;
  far.x = x;
  far.z = z;
  // The same rounding and limits as CustomRandomHDS::StartPreparingData, so that a far vertex
  // lies exactly on a vertex of the near tile.
  const int32_t step = size / (cFarTileSamples - 1);
  far.heights.resize(size_t(cFarTileSamples) * cFarTileSamples);
  // Starts at the lowest value, so a tile wholly below zero still reports its true, negative
  // maximum.
  int16_t highest = INT16_MIN;
  for (int32_t r = 0; r < cFarTileSamples; ++r)
    for (int32_t c = 0; c < cFarTileSamples; ++c) {
      // The map is indexed column first, while the result is stored row by row. Clamping before
      // rounding keeps the narrowing to 16 bits from overflowing.
      const float h = std::clamp(map[c * step][r * step], -32768.0f, 32767.0f);
      const int16_t v = int16_t(std::lrint(h));
      far.heights[size_t(r) * cFarTileSamples + size_t(c)] = v;
      highest = std::max(highest, v);
    }
  far.highest = highest;

  const int32_t parts = size / rendererTileSize;
  const int32_t partSide = rendererTileSize * tile.TextureScale();
  const int32_t whole = parts * partSide;
  // The order matters: the first two tests ensure the last divisor is at least 1. The last one
  // keeps every block inside a single part. For example, 4 parts of 32 texels make 128, so blocks
  // are 4 wide and each part yields 8.
  if (partSide <= 0 || whole % cFarTileTexels != 0 || partSide % (whole / cFarTileTexels) != 0)
    throw std::runtime_error("far tile " + name + ": its texture cannot be reduced to " +
                             std::to_string(cFarTileTexels) + " texels a side");
  const int32_t block = whole / cFarTileTexels;
  const uint32_t count = uint32_t(block) * uint32_t(block);
  far.texels.resize(size_t(cFarTileTexels) * cFarTileTexels * 3);
  for (int32_t j = 0; j < parts; ++j)
    for (int32_t i = 0; i < parts; ++i) {
      const Bitmap24* bitmap = part(i, j);
      if (!bitmap || bitmap->Width() != partSide || bitmap->Height() != partSide)
        throw std::runtime_error("far tile " + name + ": no texture " +
                                 tile.TileMaterialName(i, j) + " of " + std::to_string(partSide) +
                                 " texels a side");
      const int32_t blocks = partSide / block;
      for (int32_t by = 0; by < blocks; ++by)
        for (int32_t bx = 0; bx < blocks; ++bx) {
          uint32_t sum[3] = {0, 0, 0};
          for (int32_t y = 0; y < block; ++y) {
            const uint8_t* line = bitmap->ScanLine(by * block + y) + size_t(bx) * block * 3;
            for (int32_t k = 0; k < block * 3; k += 3) {
              sum[0] += line[k];
              sum[1] += line[k + 1];
              sum[2] += line[k + 2];
            }
          }
          // With 8 blocks a part, block 2 of part 1 lands on texel 10.
          const size_t tx = size_t(i) * blocks + bx, ty = size_t(j) * blocks + by;
          uint8_t* out = far.texels.data() + (ty * cFarTileTexels + tx) * 3;
          // Adding half the count rounds to nearest, halves up: a sum of 1000 over 16 texels gives
          // 1008 / 16 = 63.
          for (int k = 0; k < 3; ++k)
            out[k] = uint8_t((sum[k] + count / 2) / count);
        }
    }
  return far;
}

}  // namespace nesoria
