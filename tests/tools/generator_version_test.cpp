// The islands that cGeneratorVersion names, frozen: hashes of a few land tiles of two worlds.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "archipelago/generator_version.h"
#include "archipelago/land_cover_painter.h"
#include "platform/image/jpeg.h"
#include "tile_export/tile_maker.h"

namespace nesoria {
namespace {

// FNV-1a, 64 bits: written out here so that the hashes below mean the same bytes on any
// compiler and library.
class Fnv1a64 {
public:
  void Byte(uint8_t b) { hash_ = (hash_ ^ b) * 0x100000001b3ull; }
  // A float's bit pattern, least significant byte first.
  void Float(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i)
      Byte(uint8_t(bits >> (8 * i)));
  }
  uint64_t Value() const { return hash_; }

private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

std::string Hex(uint64_t v) {
  char text[19];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
  return text;
}

// Change these hashes only together with cGeneratorVersion (archipelago/generator_version.h).
// They are what the islands of generator version 1 are: a place code or a recorded flight names
// a world, its settings and this version, and is good only while the same tiles come out. A
// change to the fractal, erosion, light or texture arithmetic, to the seeds a world gives its
// tiles, to the archipelago's configuration or to the seven images that make_textures paints
// moves them; then raise the version in the same commit and write the new hashes here (the
// failure message prints them). Everywhere else determinism is tested by making a tile twice;
// this is the one place where a frozen hash is what is meant.
//
// heights: each of the (Size + 1)^2 heights as a float's bytes, row by row from the
// southernmost row, west to east (HeightGrid's order); texture: the lit texture's bytes (blue,
// green, red per texel, the light map baked in) row by row from the southernmost row.
struct FrozenTile {
  int32_t world, x, z;
  uint64_t heights, texture;
};
constexpr FrozenTile cFrozenTiles[] = {
    {0, 1, 0, 0x58deb85761dd74fd, 0x4d29f84785930908},
    {0, 3, -2, 0x30f8c06c0af1ea58, 0x3fd870a5bc8704f5},
    {0, 2, 1, 0x43082558a1f57ba7, 0x28bc85ad818c3d64},
    {7, 1, 1, 0x25b4c753adfd5e84, 0x320c8876206c61a3},
    {7, 0, 2, 0x7411e8e9a7c90bf4, 0x4ea5a393e7fc4ab4},
    {7, -1, 1, 0x423e1267fd8c2808, 0xa96c3c4707fb7cec},
};

TEST(GeneratorVersion, TheIslandsOfVersion1AreTheTilesItWasFrozenWith) {
  ASSERT_EQ(cGeneratorVersion, 1) << "a new version: write its tiles' hashes here";
  const OnDrawTextureEvent painter = ProgramPainter(LoadLandCoverImages(
      [](const char* name) { return LoadJPGtexture(std::string(DATA_DIR) + "/" + name); }));
  for (const FrozenTile& t : cFrozenTiles) {
    const std::string place =
        std::to_string(t.world) + ", " + std::to_string(t.x) + ", " + std::to_string(t.z);
    TileMaker maker(painter, t.world);
    if (maker.ShowsOpenSea(t.x, t.z)) {
      ADD_FAILURE() << "{" << place << "} is open sea now, not an island";
      continue;
    }
    const MadeTile made = maker.Make(t.x, t.z, maker.TileSeed(t.x, t.z), true);
    Fnv1a64 heights, texture;
    for (float h : made.heights.samples)
      heights.Float(h);
    for (uint8_t b : made.texture.Bytes())
      texture.Byte(b);
    EXPECT_TRUE(heights.Value() == t.heights && texture.Value() == t.texture)
        << "the tile's row would now read {" << place << ", " << Hex(heights.Value()) << ", "
        << Hex(texture.Value()) << "}";
  }
}

}  // namespace
}  // namespace nesoria
