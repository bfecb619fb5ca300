// Whole land tiles generated as the archipelago makes them: the same seed gives the same
// tile, bit for bit, and every tile is an island in its own sea.
#include <vector>

#include <gtest/gtest.h>

#include "archipelago/archipelago_configuration.h"
#include "platform/gl/material_library.h"
#include "random_landscape/nesoria_landscape.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {
namespace {

struct Generated {
  std::vector<float> heights;
  std::vector<std::vector<uint8_t>> images;  // every texture bitmap, in name order
  float seaLevel = 0;
};

Generated Generate(int32_t tileSeed) {
  MaterialLibrary library;
  TerrainRenderer renderer;
  renderer.SetMaterialLibrary(&library);
  NesoriaLandscape land;
  land.SetTerrainRenderer(&renderer);
  ConfigureArchipelago(land);
  land.SetOnDrawTexture({});  // the built-in painter
  FractalHDS tile(&land, AsSlave);
  land.AttachLandTile(tile, 3, -12);
  land.fOnCreateLandTile(3, -12, tileSeed, tile);
  Generated g;
  const MapOfSingle& h = tile.HeightMap();
  for (int x = 0; x < h.Width(); ++x)
    g.heights.insert(g.heights.end(), h[x], h[x] + h.Height());
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 4; ++xx) {
      const auto& bytes =
          library.LibMaterialByName(tile.TileMaterialName(xx, yy))->TextureImage().Bytes();
      g.images.emplace_back(bytes.begin(), bytes.end());
    }
  EXPECT_EQ(tile.Name(), "Land_p3n12_");
  EXPECT_TRUE(tile.NormalMap().Empty());
  EXPECT_TRUE(tile.LightMap().Empty());
  return g;
}

TEST(LandTile, TheSameSeedGivesTheSameTileBitForBitAndAnotherSeedAnother) {
  const Generated a = Generate(-119997), b = Generate(-119997), c = Generate(-119996);
  EXPECT_EQ(a.heights, b.heights);
  ASSERT_EQ(a.images.size(), 16u);
  for (size_t i = 0; i < a.images.size(); ++i)
    EXPECT_EQ(a.images[i], b.images[i]) << "bitmap " << i;
  EXPECT_NE(a.heights, c.heights);
  EXPECT_NE(a.images[5], c.images[5]);
}

TEST(LandTile, IsAnIslandWithItsBorderUnderWater) {
  for (int32_t seed : {0, 1, 20001, -7}) {
    const Generated g = Generate(seed);
    const int n = 129;
    int land = 0;
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y) {
        const float h = g.heights[size_t(x) * n + y];
        if (x == 0 || y == 0 || x == n - 1 || y == n - 1) {
          ASSERT_LT(h, 0) << "seed " << seed << " border point " << x << "," << y;
        }
        land += h > 0;
      }
    EXPECT_GT(land, 0) << "seed " << seed;
  }
}

}  // namespace
}  // namespace nesoria
