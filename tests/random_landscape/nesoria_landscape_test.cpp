// Tests of the archipelago: settings, identical tiles, and the materials of live tiles only.
#include "random_landscape/nesoria_landscape.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {
namespace {

// A renderer, material library and camera under a frame, with an archipelago configured as
// the program configures it (depth `depth`, radius `radius`).
struct World {
  DummyCube frame;
  Camera camera{&frame};
  TerrainRenderer renderer{&frame};
  MaterialLibrary library;
  NesoriaLandscape land;

  explicit World(int32_t depth = 7, int32_t radius = 0, float density = 1.0f) {
    renderer.SetTileSize(32);
    renderer.SetMaterialLibrary(&library);
    land.SetTerrainRenderer(&renderer);
    land.SetDepth(depth);
    land.SetIslandDensity(density);
    land.SetGenerationRadius(radius);
    land.SetAmplitudeMin(10);
    land.SetAmplitudeMax(50);
    land.SetRoughnessMin(0.4f);
    land.SetRoughnessMax(0.7f);
    land.SetSeaLevel(0);
    land.SetSeaTransparency(10);
    land.SetErosionByRain({true, 0.7f, 0.3f});
    land.SetErosionBySea({true, 1.0f});
    land.SetErosionByLife({true, 2.0f});
    land.SetLightDirection({-0.8660254f, -0.5f, -0.8660254f, 0});
    land.SetLighting(true);
    land.SetShadows(false);
    land.SetTextureScale(2);
    land.SetCamera(&camera);
  }
  ~World() { renderer.SetHeightDataSource(nullptr); }
  // Generates land tile (x, z) (and the disc around it) with the camera above it.
  void GenerateAround(int32_t x, int32_t z) {
    const float s = float(land.LandTileSize());
    land.Initialize(-(x * s + s / 2), z * s + s / 2);
  }
  void MoveCameraOver(int32_t x, int32_t z) {
    const float s = float(land.LandTileSize());
    camera.SetPosition({-(x * s + s / 2), 6, z * s + s / 2});
  }
  CustomRandomHDS* Tile(int32_t x, int32_t z) {
    for (const auto& t : land.LandTiles())
      if (t->LandTileInfo().x == x && t->LandTileInfo().z == z) return t.get();
    return nullptr;
  }
};

std::vector<float> Heights(const CustomRandomHDS& tile) {
  std::vector<float> v;
  for (int x = 0; x <= tile.Size(); ++x)
    for (int y = 0; y <= tile.Size(); ++y)
      v.push_back(tile.HeightMap()[x][y]);
  return v;
}

TEST(NesoriaLandscape, DefaultsAndSimpleSettings) {
  NesoriaLandscape land;
  EXPECT_FLOAT_EQ(land.IslandDensity(), 0.4f);
  EXPECT_FLOAT_EQ(land.WaveAmplitude(), 2.0f);
  EXPECT_FLOAT_EQ(land.WaveSpeed(), 20.0f);
  EXPECT_FALSE(land.Sea());
  EXPECT_FALSE(land.SeaDynamic());
  EXPECT_EQ(land.Depth(), 0);
  land.SetDepth(7);
  EXPECT_EQ(land.LandTileSize(), 128);
  land.SetDepth(0);
  EXPECT_EQ(land.LandTileSize(), 1);
  land.SetIslandDensity(0.25f);
  EXPECT_FLOAT_EQ(land.LandTileDensity(), 0.25f);
}

TEST(NesoriaLandscape, SeaHandlerIsInstalledWithTheRenderer) {
  TerrainRenderer renderer;
  {
    NesoriaLandscape land;
    land.SetSeaDynamic(true);  // no renderer yet: only stored
    EXPECT_TRUE(land.SeaDynamic());
    land.SetTerrainRenderer(&renderer);
    EXPECT_TRUE(renderer.OnHeightDataPostRender());
    EXPECT_EQ(renderer.HeightDataSource(), &land);
  }
  // Gone with the landscape: no handler left pointing at it.
  EXPECT_FALSE(renderer.OnHeightDataPostRender());
  EXPECT_EQ(renderer.HeightDataSource(), nullptr);
}

TEST(NesoriaLandscape, ARendererThatGoesFirstIsForgotten) {
  NesoriaLandscape land;
  {
    TerrainRenderer renderer;
    land.SetTerrainRenderer(&renderer);
  }
  EXPECT_EQ(land.TerrainRenderer(), nullptr);
  land.SetSeaDynamic(true);  // nothing left to install the sea on
  land.SetCyclic(false);
}  // and the landscape's destructor touches no renderer

TEST(NesoriaLandscape, TwoLandscapesConfiguredAlikeMakeIdenticalTiles) {
  World a, b;
  a.GenerateAround(3, -2);
  b.GenerateAround(3, -2);
  const CustomRandomHDS* ta = a.Tile(3, -2);
  const CustomRandomHDS* tb = b.Tile(3, -2);
  ASSERT_TRUE(ta && tb);
  EXPECT_EQ(Heights(*ta), Heights(*tb));
  // And the textures: every material image is byte for byte the same.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const std::string name = "Land_p3n2_" + std::to_string(i) + std::to_string(j);
      const LibMaterial* ma = a.library.LibMaterialByName(name);
      const LibMaterial* mb = b.library.LibMaterialByName(name);
      ASSERT_TRUE(ma && mb) << name;
      EXPECT_EQ(ma->TextureImage().Bytes(), mb->TextureImage().Bytes()) << name;
    }
  World c;
  c.GenerateAround(4, -2);
  EXPECT_NE(Heights(*c.Tile(4, -2)), Heights(*ta));
}

TEST(NesoriaLandscape, FinishedTilesKeepHeightsAndMaterialsOnly) {
  World w;
  w.GenerateAround(0, 0);
  const CustomRandomHDS* tile = w.Tile(0, 0);
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->NormalMap().Empty());
  EXPECT_TRUE(tile->LightMap().Empty());
  EXPECT_EQ(tile->Size(), 128);
  EXPECT_EQ(w.library.Count(), 16);
}

TEST(NesoriaLandscape, FixedRoughnessStillDrawsSoTheSummitIsUnchanged) {
  World varied, fixed;
  for (World* w : {&varied, &fixed}) {  // no erosion: the primed summit stays as drawn
    w->land.SetErosionByRain({});
    w->land.SetErosionByLife({});
    w->land.SetErosionBySea({});
  }
  fixed.land.SetRoughnessMin(0.5f);
  fixed.land.SetRoughnessMax(0.5f);
  varied.GenerateAround(2, 5);
  fixed.GenerateAround(2, 5);
  const auto* tv = dynamic_cast<const FractalHDS*>(varied.Tile(2, 5));
  const auto* tf = dynamic_cast<const FractalHDS*>(fixed.Tile(2, 5));
  ASSERT_TRUE(tv && tf);
  EXPECT_EQ(tf->Roughness(), 0.5f);
  EXPECT_EQ(tv->Seed(), tf->Seed());
  EXPECT_EQ(tv->Amplitude(), tf->Amplitude());
  EXPECT_GE(tv->Amplitude(), 10);
  EXPECT_LT(tv->Amplitude(), 50);
  EXPECT_EQ(tv->HeightMap()[64][64], tf->HeightMap()[64][64]);  // the fourth draw's summit
}

// The library must hold the materials of the tiles that exist and no others, however far
// the camera has flown: land tiles take theirs with them when they go.
TEST(NesoriaLandscape, FlyingOutAndBackLeavesExactlyTheMaterialsOfLiveTiles) {
  World w(5, 1);  // 32-unit tiles: 4 materials each; discs of 9 positions
  w.GenerateAround(0, 0);
  auto expectLibraryMatchesTiles = [&](const char* where) {
    std::set<std::string> expected;
    for (const auto& t : w.land.LandTiles())
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
          expected.insert(t->TileMaterialName(i, j));
    EXPECT_EQ(w.library.Count(), int(expected.size())) << where;
    for (const std::string& n : expected)
      EXPECT_NE(w.library.LibMaterialByName(n), nullptr) << where << " " << n;
  };
  expectLibraryMatchesTiles("start");
  for (int x = 1; x <= 6; ++x) {
    w.MoveCameraOver(x, 0);
    for (int i = 0; i < 12; ++i)
      w.land.Update();
  }
  expectLibraryMatchesTiles("out");
  EXPECT_EQ(w.Tile(0, 0), nullptr);  // the start was dropped on the way
  for (int x = 5; x >= 0; --x) {
    w.MoveCameraOver(x, 0);
    for (int i = 0; i < 12; ++i)
      w.land.Update();
  }
  expectLibraryMatchesTiles("back");
  ASSERT_NE(w.Tile(0, 0), nullptr);  // made again under the same names
}

}  // namespace
}  // namespace nesoria
