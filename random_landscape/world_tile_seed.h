// Tile seeds of the worlds other than world 0. World 0's seed is x + z * ExtentX, so adding a
// base seed would only slide the same world along x, and its seeds repeat along
// (x + ExtentX, z - 1). Any other world derives each tile's seed from (world, x, z) with a
// well-mixed 32-bit hash, so its island placement and every island's shape are its own and
// no seed pattern repeats along a line.
//
// The mixer is "lowbias32" (Chris Wellons, "Prospecting for Hash Functions", 2018), a
// bijection on 32-bit words:
//   h ^= h >> 16;  h *= 0x7feb352d;  h ^= h >> 15;  h *= 0x846ca68b;  h ^= h >> 16;
// The tile seed is mix(mix(mix(world) ^ x) ^ z), in wrapping unsigned 32-bit arithmetic,
// read back as a signed 32-bit number. For a fixed world and row (or column) it is a
// bijection of x (or z), so no two tiles of one row or column share a seed.
#pragma once

#include <cstdint>

namespace nesoria {

// lowbias32: a bijective 32-bit mixer with low bias (constants above).
constexpr uint32_t LowBias32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

// The seed of land tile (x, z) in world `world` (not 0: world 0 keeps x + z * ExtentX).
constexpr int32_t WorldTileSeed(int32_t world, int32_t x, int32_t z) {
  const uint32_t h = LowBias32(LowBias32(LowBias32(uint32_t(world)) ^ uint32_t(x)) ^ uint32_t(z));
  return int32_t(h);
}

}  // namespace nesoria
