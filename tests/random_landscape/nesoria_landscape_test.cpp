// Tests of the archipelago: settings, identical tiles, and the materials of live tiles only.
#include "random_landscape/nesoria_landscape.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "random_landscape/land_tile_job.h"
#include "random_landscape/landscape_settings.h"
#include "terrain/terrain_renderer.h"
#include "tests/support/program_islands.h"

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
    ConfigureProgramIslands(land, depth);
    land.SetIslandDensity(density);
    land.SetGenerationRadius(radius);
    land.SetErosionByLife({true, 2.0f});
    land.SetLightDirection({-0.8660254f, -0.5f, -0.8660254f, 0});
    land.SetShadows(false);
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

// What a land tile came out as: its heights and texture images, and the settings it took
// from its landscape, which reach no pixel of some tiles (a material name under land cover).
struct MadeTile {
  std::vector<float> heights;
  std::map<std::string, std::vector<uint8_t>> textures;  // by material name
  ErosionSettings erosion;
  SeaLevelSettings sea;
  LightingSettings lighting;
  bool landCover = false;
  std::string materialName;
  int32_t textureScale = 0;
  float ambient = 0;
  int32_t seed = 0;
  bool operator==(const MadeTile&) const = default;
};

// `part(i, j)`: the bitmap of renderer tile (i, j), or nullptr.
MadeTile Made(const CustomRandomHDS& tile,
              const std::function<const Bitmap24*(int32_t i, int32_t j)>& part) {
  MadeTile m{Heights(tile),        {},
             tile.ErosionGroup(),  tile.SeaGroup(),
             tile.LightingGroup(), tile.LandCover(),
             tile.MaterialName(),  tile.TextureScale(),
             tile.AmbientLight(),  tile.Seed()};
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i)
      if (const Bitmap24* image = part(i, j)) {
        const auto& bytes = image->Bytes();
        m.textures[tile.TileMaterialName(i, j)].assign(bytes.begin(), bytes.end());
      }
  EXPECT_FALSE(m.textures.empty()) << "no texture made";
  return m;
}

// Each setting a land tile is made from, changed alone on the landscape, reaches the tile:
// the tile differs from the one made with nothing changed, and the workers' recipe, run on a
// thread of its own, makes the very tile this thread makes.
TEST(NesoriaLandscape, EachTileSettingReachesTheTileOnAWorkerAndOnThisThreadAlike) {
  struct Change {
    const char* name;
    std::function<void(NesoriaLandscape&)> apply;
  };
  const Change changes[] = {
      {"nothing", [](NesoriaLandscape&) {}},
      {"world seed", [](NesoriaLandscape& l) { l.SetWorldSeed(7); }},
      {"extent x", [](NesoriaLandscape& l) { l.SetExtentX(500); }},
      {"land tile ambient light", [](NesoriaLandscape& l) { l.SetLandTileAmbientLight(0.8f); }},
      {"depth", [](NesoriaLandscape& l) { l.SetDepth(5); }},
      {"amplitude min", [](NesoriaLandscape& l) { l.SetAmplitudeMin(30); }},
      {"amplitude max", [](NesoriaLandscape& l) { l.SetAmplitudeMax(70); }},
      {"roughness min", [](NesoriaLandscape& l) { l.SetRoughnessMin(0.2f); }},
      {"roughness max", [](NesoriaLandscape& l) { l.SetRoughnessMax(0.9f); }},
      {"rain",
       [](NesoriaLandscape& l) {
         l.SetErosionByRain({false, 0.7f, 0.3f});
       }},
      {"rain's rates",
       [](NesoriaLandscape& l) {
         l.SetErosionByRain({true, 0.2f, 0.8f});
       }},
      {"life",
       [](NesoriaLandscape& l) {
         l.SetErosionByLife({false, 2.0f});
       }},
      {"robustness",
       [](NesoriaLandscape& l) {
         l.SetErosionByLife({true, 6.0f});
       }},
      {"beaches",
       [](NesoriaLandscape& l) {
         l.SetErosionBySea({false, 1.0f});
       }},
      {"beach height",
       [](NesoriaLandscape& l) {
         l.SetErosionBySea({true, 3.0f});
       }},
      {"fraction",
       [](NesoriaLandscape& l) {
         l.SetErosionByFraction({true, 0.5f});
       }},
      {"sea levelling", [](NesoriaLandscape& l) { l.SetSea(true); }},
      {"sea level", [](NesoriaLandscape& l) { l.SetSeaLevel(5); }},
      {"sea transparency", [](NesoriaLandscape& l) { l.SetSeaTransparency(20); }},
      {"lighting", [](NesoriaLandscape& l) { l.SetLighting(false); }},
      {"light direction",
       [](NesoriaLandscape& l) {
         l.SetLightDirection({1, -1, 0, 0});
       }},
      {"light colour",
       [](NesoriaLandscape& l) {
         l.SetLightColor({1, 0.5f, 0.25f, 0});
       }},
      {"shadows", [](NesoriaLandscape& l) { l.SetShadows(true); }},
      {"light smoothing", [](NesoriaLandscape& l) { l.SetLightSmoothing(false); }},
      {"land cover", [](NesoriaLandscape& l) { l.SetLandCover(false); }},
      {"material name", [](NesoriaLandscape& l) { l.SetMaterialName("Grass"); }},
      {"texture scale", [](NesoriaLandscape& l) { l.SetTextureScale(1); }},
      {"painter",
       [](NesoriaLandscape& l) {
         l.SetOnDrawTexture([](BaseRandomHDS&, int32_t, int32_t, double, const Vector4f&) {
           return Vector4f{0.2f, 0.4f, 0.6f, 0};
         });
       }},
  };
  const int32_t x = 3, z = -2;
  MadeTile unchanged;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    World w(6);
    c.apply(w.land);
    w.GenerateAround(x, z);
    const CustomRandomHDS* here = w.Tile(x, z);
    ASSERT_NE(here, nullptr);
    const MadeTile madeHere = Made(*here, [&](int32_t i, int32_t j) -> const Bitmap24* {
      const LibMaterial* m = w.library.LibMaterialByName(here->TileMaterialName(i, j));
      return m ? &m->TextureImage() : nullptr;
    });

    // As a worker makes it, on a thread of its own.
    const LandTileRecipe recipe = w.land.CurrentRecipe();
    LandTileProduct worker;
    std::thread([&] { recipe(x, z, w.land.LandTileSeed(x, z), worker); }).join();
    ASSERT_NE(worker.tile, nullptr);
    EXPECT_TRUE(Made(*worker.tile,
                     [&](int32_t i, int32_t j) { return worker.texture.Part(i, j); }) == madeHere)
        << "the worker's tile is another";

    if (&c == &changes[0])
      unchanged = madeHere;
    else
      EXPECT_FALSE(madeHere == unchanged) << "the tile is the one made with nothing changed";
  }
}

}  // namespace
}  // namespace nesoria
