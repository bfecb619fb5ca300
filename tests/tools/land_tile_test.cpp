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

// Builds its own library, renderer and landscape on each call, so two calls share none of these
// objects and the tiles can be compared by seed alone. The tile position stays at (3, -12)
// whatever the seed.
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
  // Stored column by column: the height at (x, y) lands at x * Height() + y, the index the border
  // test uses.
  for (int x = 0; x < h.Width(); ++x)
    g.heights.insert(g.heights.end(), h[x], h[x] + h.Height());
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 4; ++xx) {
      // The bytes are copied out because the library that holds them dies when this function
      // returns.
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
  // Stops the test here on a wrong count, before the loop and images[5] index into the vector.
  ASSERT_EQ(a.images.size(), 16u);
  for (size_t i = 0; i < a.images.size(); ++i)
    EXPECT_EQ(a.images[i], b.images[i]) << "bitmap " << i;
  EXPECT_NE(a.heights, c.heights);
  EXPECT_NE(a.images[5], c.images[5]);
}

// The same tile made by the tile job, as the workers, the synchronous schedule and the tool
// make it: standalone, its bitmaps in the product.
Generated MadeByTheJob(int32_t tileSeed) {
  NesoriaLandscape land;
  ConfigureArchipelago(land);
  land.SetOnDrawTexture({});
  LandTileProduct made;
  land.CurrentRecipe()(3, -12, tileSeed, made);
  Generated g;
  EXPECT_TRUE(made.tile);
  if (!made.tile) return g;
  EXPECT_EQ(made.tile->TerrainRenderer(), nullptr);
  EXPECT_EQ(made.tile->Owner(), nullptr);
  const MapOfSingle& h = made.tile->HeightMap();
  for (int x = 0; x < h.Width(); ++x)
    g.heights.insert(g.heights.end(), h[x], h[x] + h.Height());
  EXPECT_EQ(made.texture.tiles, 4);
  EXPECT_EQ(made.texture.tileSize, 32);
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 4; ++xx) {
      const Bitmap24* part = made.texture.Part(xx, yy);
      EXPECT_NE(part, nullptr);
      if (part) g.images.emplace_back(part->Bytes().begin(), part->Bytes().end());
    }
  return g;
}

// The job changes nothing of a tile: it is the tile a renderer with a library gets, bit for
// bit, bitmap for material.
TEST(LandTile, TheTileJobMakesTheTileARendererWithALibraryGets) {
  for (int32_t seed : {-119997, 20001}) {
    SCOPED_TRACE(seed);
    const Generated onRenderer = Generate(seed), job = MadeByTheJob(seed);
    EXPECT_TRUE(job.heights == onRenderer.heights) << "heights differ";
    ASSERT_EQ(job.images.size(), 16u);
    for (size_t i = 0; i < job.images.size(); ++i)
      EXPECT_TRUE(job.images[i] == onRenderer.images[i]) << "bitmap " << i;
  }
}

TEST(LandTile, IsAnIslandWithItsBorderUnderWater) {
  for (int32_t seed : {0, 1, 20001, -7}) {
    const Generated g = Generate(seed);
    const int n = 129;
    int land = 0;
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y) {
        // With n = 129, point (2, 5) is element 2 * 129 + 5 = 263.
        const float h = g.heights[size_t(x) * n + y];
        if (x == 0 || y == 0 || x == n - 1 || y == n - 1) {
          // ASSERT ends the test at the first dry border point instead of reporting up to 512 of
          // them.
          ASSERT_LT(h, 0) << "seed " << seed << " border point " << x << "," << y;
        }
        land += h > 0;
      }
    EXPECT_GT(land, 0) << "seed " << seed;
  }
}

}  // namespace
}  // namespace nesoria
