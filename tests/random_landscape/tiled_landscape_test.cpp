// Tests of the tiled landscape: seeds, tile positions, rings, relocation and serving tiles.
#include "random_landscape/tiled_landscape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/assertion.h"
#include "platform/base/saturating_cast.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "terrain/terrain_renderer.h"
#include "tests/support/flat_tile.h"

namespace nesoria {
namespace {

using Offsets = std::vector<RelativeCoordinate>;
using Cell = std::pair<int32_t, int32_t>;

// Tiled landscape of flat 128-unit tiles; records what it was asked to generate.
class FlatTiles : public TiledRndLandscape {
public:
  std::vector<Cell> created;
  std::function<void(int32_t, int32_t)> duringGeneration;
  FlatTiles() {
    SetSize(128);
    SetOnCreateLandTile([this](int32_t x, int32_t z, int32_t, CustomRandomHDS& tile) {
      static_cast<FlatTile&>(tile).Build(128, 100);
      if (duringGeneration) duringGeneration(x, z);
    });
  }

protected:
  void CreateAndComputeLandTile(int32_t x, int32_t z) override {
    created.push_back({x, z});
    ComputeLandTile(x, z, std::make_unique<FlatTile>(this));
  }
};

class TiledTest : public ::testing::Test {
protected:
  void SetUp() override {
    renderer.SetTileSize(32);
    land.SetTerrainRenderer(&renderer);
    land.SetCamera(&camera);
  }
  void TearDown() override { renderer.SetHeightDataSource(nullptr); }
  // Puts the camera above the middle of land tile (x, z) (frame X is minus terrain x).
  void CameraOver(int32_t x, int32_t z) {
    camera.SetPosition({-(x * 128.0f + 64), 6, z * 128.0f + 64});
  }
  std::set<Cell> Held() const {
    std::set<Cell> cells;
    for (const auto& t : land.LandTiles())
      cells.insert({t->LandTileInfo().x, t->LandTileInfo().z});
    return cells;
  }

  DummyCube frame;
  Camera camera{&frame};
  TerrainRenderer renderer{&frame};
  FlatTiles land;
};

TEST(TiledRndLandscape, DiscOfRadiusTwoInGenerationOrder) {
  FlatTiles land;
  const Offsets expected = {{1, 0}, {0, 1},  {-1, 0},  {0, -1}, {2, 0}, {0, 2},  {-2, 0},  {0, -2},
                            {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {2, 1}, {-1, 2}, {-2, -1}, {1, -2},
                            {1, 2}, {-2, 1}, {-1, -2}, {2, -1}, {2, 2}, {-2, 2}, {-2, -2}, {2, -2}};
  EXPECT_EQ(land.GenerationOffsets(), expected);  // radius 2 after construction
}

TEST(TiledRndLandscape, DiscOfRadiusThreeIsTheSquareWithoutCentreAndCorners) {
  FlatTiles land;
  land.SetGenerationRadius(3);
  const Offsets& offsets = land.GenerationOffsets();
  EXPECT_EQ(offsets.size(), 44u);
  std::set<Cell> cells;
  for (const auto& o : offsets)
    cells.insert({o.dx, o.dz});
  EXPECT_EQ(cells.size(), 44u);  // each once
  for (int dz = -3; dz <= 3; ++dz)
    for (int dx = -3; dx <= 3; ++dx) {
      const bool expected = !(dx == 0 && dz == 0) && !(std::abs(dx) == 3 && std::abs(dz) == 3);
      EXPECT_EQ(cells.count({dx, dz}), expected ? 1u : 0u) << dx << "," << dz;
    }
  land.SetGenerationRadius(1);
  EXPECT_EQ(land.GenerationOffsets().size(), 8u);
  land.SetGenerationRadius(0);
  EXPECT_TRUE(land.GenerationOffsets().empty());
}

TEST(TiledRndLandscape, SeedsDependOnPositionAndExtentOnly) {
  FlatTiles land;
  struct Case {
    int32_t x, z, seed;
  };
  for (Case c : {Case{-1, 0, -1}, Case{3, -12, -119997}, Case{10003, -13, -119997}, Case{0, 0, 0}})
    EXPECT_EQ(land.LandTileSeed(c.x, c.z), c.seed) << c.x << "," << c.z;
  land.SetSeed(77);  // only reseeds the generator
  EXPECT_EQ(land.LandTileSeed(3, -12), -119997);
}

// World 0 keeps its seeds whatever world was chosen before; any other world is its own:
// island placement agrees with another world's no more often than chance, and no tile seed
// of a 64 x 64 block is shared, neither within a world nor between two.
TEST(TiledRndLandscape, EveryWorldSeedIsAWorldOfItsOwn) {
  FlatTiles land;
  land.SetWorldSeed(5);
  land.SetWorldSeed(0);
  EXPECT_EQ(land.LandTileSeed(3, -12), -119997);
  EXPECT_EQ(land.LandTileSeed(10003, -13), -119997);

  land.SetLandTileDensity(0.4f);
  constexpr int cSide = 64, cCells = cSide * cSide;
  const auto world = [&](int32_t seed) {
    land.SetWorldSeed(seed);
    std::vector<std::pair<int32_t, bool>> cells;  // tile seed, island
    for (int32_t z = -cSide / 2; z < cSide / 2; ++z)
      for (int32_t x = -cSide / 2; x < cSide / 2; ++x)
        cells.push_back({land.LandTileSeed(x, z), !land.IsDefaultTile()(x, z)});
    return cells;
  };
  // Four standard deviations of a binomial count around its expectation.
  const auto chance = [](double p) {
    return std::pair{cCells * p, 4 * std::sqrt(cCells * p * (1 - p))};
  };
  const struct { int32_t a, b; } pairs[] = {{0, 5}, {5, 6}, {5, -5}, {1, 2147483647}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::to_string(pair.a) + " vs " + std::to_string(pair.b));
    const auto a = world(pair.a), b = world(pair.b);
    int islandsA = 0, islandsB = 0, agree = 0;
    std::set<int32_t> seeds;
    for (int i = 0; i < cCells; ++i) {
      islandsA += a[i].second;
      islandsB += b[i].second;
      agree += a[i].second == b[i].second;
      seeds.insert(a[i].first);
      seeds.insert(b[i].first);
    }
    EXPECT_EQ(seeds.size(), size_t(2 * cCells)) << "a tile seed is shared";
    const auto [islands, islandsSpread] = chance(0.4);
    EXPECT_NEAR(islandsA, islands, islandsSpread);
    EXPECT_NEAR(islandsB, islands, islandsSpread);
    const auto [agreeing, agreeSpread] = chance(0.4 * 0.4 + 0.6 * 0.6);
    EXPECT_NEAR(agree, agreeing, agreeSpread);
  }
  // Not a shifted copy: world 5's seeds appear nowhere on world 0's diagonal repeat.
  land.SetWorldSeed(5);
  EXPECT_NE(land.LandTileSeed(3, -12), land.LandTileSeed(10003, -13));
}

TEST(TiledRndLandscape, TerrainPointsFallIntoTilesByFloor) {
  FlatTiles land;
  struct Case {
    float x;
    int32_t tile;
  };
  for (Case c :
       {Case{-1, -1}, Case{-128, -1}, Case{-129, -2}, Case{0, 0}, Case{127.9f, 0}, Case{128, 1}}) {
    int32_t tx, tz;
    land.FindLandTile(c.x, c.x, tx, tz);
    EXPECT_EQ(tx, c.tile) << c.x;
    EXPECT_EQ(tz, c.tile) << c.x;
  }
}

TEST(TiledRndLandscape, FarTerrainPointsSaturateAtTheEdgeOfTheGrid) {
  FlatTiles land;
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x;
    int32_t tile;
  };
  for (Case c :
       {Case{1e12f, cCoordinateLimit}, Case{-1e12f, -cCoordinateLimit}, Case{inf, cCoordinateLimit},
        Case{-inf, -cCoordinateLimit}, Case{std::nanf(""), 0}, Case{-1.28e9f, -10000000}}) {
    int32_t tx, tz;
    land.FindLandTile(c.x, -c.x, tx, tz);
    EXPECT_EQ(tx, c.tile) << c.x;
    EXPECT_EQ(tz, c.tile == 0 ? 0 : -c.tile) << c.x;
  }
}

TEST(TiledRndLandscape, ParallelPreparationIsRefused) {
  // Preparing a tile reads the land tiles that Update changes and reseeds the generator:
  // it belongs on the thread that asks.
  FlatTiles land;
  try {
    land.SetMaxThreads(1);
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("MaxThreads"), std::string::npos) << e.what();
  }
  EXPECT_EQ(land.MaxThreads(), 0);
  land.SetMaxThreads(0);
  FlatTile tile(nullptr);
  EXPECT_THROW(tile.SetMaxThreads(2), std::invalid_argument);
  HeightDataSource& asSource = tile;
  EXPECT_THROW(asSource.SetMaxThreads(2), std::invalid_argument);
  EXPECT_EQ(tile.MaxThreads(), 0);
}

TEST_F(TiledTest, StartingCameraIsOverTileMinusOneZero) {
  land.SetGenerationRadius(0);
  land.Initialize(16, 16);
  EXPECT_EQ(land.created, (std::vector<Cell>{{-1, 0}}));
  EXPECT_EQ(land.LandTiles()[0]->Name(), "Land_n1p0_");
  EXPECT_EQ(land.LandTiles()[0]->Seed(), -1);
  EXPECT_EQ(land.LandTiles()[0]->LandTileInfo().State, hdsReady);
}

TEST_F(TiledTest, CameraBeyondTheGridStillGeneratesAndServes) {
  // Tile indices saturate; the land tile there marks its area dirty without overflowing.
  land.SetGenerationRadius(1);
  land.Initialize(-1e12f, 1e12f);
  EXPECT_EQ(land.created.front(), (Cell{cCoordinateLimit, cCoordinateLimit}));
  land.Update();
  HeightData* hd = land.GetData(0, 0, 33, hdtSmallInt);
  EXPECT_EQ(hd->DataState(), hdsNone);
}

TEST_F(TiledTest, TileNamesCarryTheSignsAndMagnitudes) {
  struct Case {
    int32_t x, z;
    const char* name;
  };
  for (Case c :
       {Case{0, 0, "Land_p0p0_"}, Case{3, -12, "Land_p3n12_"}, Case{-1, 0, "Land_n1p0_"}}) {
    FlatTiles fresh;
    fresh.SetTerrainRenderer(&renderer);
    fresh.SetCamera(&camera);
    fresh.SetGenerationRadius(0);
    fresh.Initialize(-(c.x * 128.0f + 1), c.z * 128.0f + 1);
    EXPECT_EQ(fresh.LandTiles()[0]->Name(), c.name);
  }
  land.SetTerrainRenderer(&renderer);
}

TEST_F(TiledTest, InitializeMakesTheCameraTileAndTheDisc) {
  land.Initialize(-64, 64);  // tile (0, 0)
  EXPECT_EQ(land.LandTiles().size(), 25u);
  EXPECT_EQ(land.created.front(), Cell(0, 0));
  land.created.clear();
  land.Update();  // a full pass finds nothing missing
  EXPECT_TRUE(land.created.empty());
  EXPECT_EQ(land.Task(), "Idle");
  EXPECT_EQ(land.TaskProgress(), 0);
}

// A program closing during start-up stops the disc after the tile in hand; should the
// landscape live on, Updates make what was left out.
TEST_F(TiledTest, InitializeStopsBeforeTheNextTileWhenAsked) {
  int asked = 0;
  land.SetOnStopInitialize([&] { return ++asked > 2; });
  land.Initialize(-64, 64);
  EXPECT_EQ(land.created, (std::vector<Cell>{{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(land.LandTiles().size(), 3u);
  EXPECT_EQ(land.Task(), "Idle");
  EXPECT_FALSE(land.LandTileComputing());
  land.SetOnStopInitialize({});
  for (int i = 0; i < 30; ++i)
    land.Update();
  EXPECT_EQ(land.LandTiles().size(), 25u);
}

// Relocating keeps the tiles still within reach, frees the others and makes only what is
// missing; the ring reports its progress while it is made.
TEST_F(TiledTest, RelocateKeepsTilesInReachAndNeverMakesOneTwice) {
  land.Initialize(-64, 64);  // the 25 tiles around (0, 0)
  land.created.clear();
  std::vector<RingProgress> progress;
  land.duringGeneration = [&](int32_t, int32_t) { progress.push_back(land.Ring()); };
  CameraOver(2, 0);
  const Vector3f p = camera.Position();
  land.Relocate(p.x, p.z);
  EXPECT_EQ(camera.Position().x, p.x);
  // Around (2, 0) the disc reaches x = 4: columns 3 and 4 are new, the rest was held.
  std::set<Cell> made(land.created.begin(), land.created.end());
  EXPECT_EQ(made.size(), land.created.size()) << "a tile made twice";
  for (const Cell& c : made)
    EXPECT_GE(c.first, 3) << c.first << "," << c.second;
  EXPECT_EQ(made.size(), 10u);
  // Column -2 is 4 away (more than radius + 1): freed. Column -1, 3 away, stays.
  const std::set<Cell> held = Held();
  EXPECT_EQ(held.size(), land.LandTiles().size()) << "two tiles at one position";
  for (const Cell& c : held)
    EXPECT_GE(c.first, -1) << c.first << "," << c.second;
  EXPECT_EQ(held.count({-1, 0}), 1u);
  ASSERT_EQ(progress.size(), 10u);
  EXPECT_EQ(progress.front(), (RingProgress{0, 10}));
  EXPECT_EQ(progress.back(), (RingProgress{9, 10}));
  EXPECT_EQ(land.Ring(), RingProgress{});

  // Far away nothing is in reach; with every position open sea nothing is made at all,
  // not even under the camera.
  land.created.clear();
  land.SetLandTileDensity(0);
  land.Relocate(-100 * 128, 100 * 128);
  EXPECT_TRUE(land.LandTiles().empty());
  EXPECT_TRUE(land.created.empty());
}

TEST_F(TiledTest, RelocateAndDiscardStopAndFreeWhenAsked) {
  land.Initialize(-64, 64);
  land.DiscardLandTiles();
  EXPECT_TRUE(land.LandTiles().empty());
  int asked = 0;
  land.SetOnStopInitialize([&] { return ++asked > 3; });
  land.created.clear();
  land.Relocate(-64, 64);
  EXPECT_EQ(land.created, (std::vector<Cell>{{0, 0}, {1, 0}, {0, 1}}));  // asked before each
  land.SetOnStopInitialize({});
  land.duringGeneration = [&](int32_t, int32_t) {
    EXPECT_THROW(land.DiscardLandTiles(), AssertionFailure);  // not in the middle of a tile
  };
  land.Update();
  EXPECT_EQ(land.LandTiles().size(), 4u);
}

TEST_F(TiledTest, MovingOneTileEastGeneratesTheNewColumnAndDropsTheFarTiles) {
  land.Initialize(-64, 64);
  land.Update();
  CameraOver(1, 0);
  std::vector<std::set<Cell>> heldAfter;
  for (int i = 0; i < 6; ++i) {
    land.created.clear();
    land.Update();
    heldAfter.push_back(Held());
  }
  // One new tile per update, in offset-list order around (1, 0)...
  std::vector<Cell> generated;
  std::set<Cell> previous;
  for (const Cell& c : {Cell{3, 0}, Cell{3, 1}, Cell{3, -1}, Cell{3, 2}, Cell{3, -2}})
    generated.push_back(c);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(heldAfter[i].count(generated[i]), 1u) << i;
  // ...each after dropping the farthest tile more than 3 away, first created first.
  const std::vector<Cell> dropped = {{-2, 2}, {-2, -2}, {-2, -1}, {-2, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(heldAfter[i].count(dropped[i]), 0u) << i;
    if (i + 1 < 4) {
      EXPECT_EQ(heldAfter[i].count(dropped[i + 1]), 1u) << i;
    }
  }
  EXPECT_EQ(heldAfter[4].count({-2, 0}), 1u);  // exactly 3 away: stays
  EXPECT_EQ(heldAfter[5], heldAfter[4]);       // the sixth update finds nothing missing
}

TEST_F(TiledTest, RequestsOffTheGridOnDefaultOrMissingTilesGetNoData) {
  land.SetGenerationRadius(0);
  land.Initialize(-64, 64);  // only tile (0, 0) exists
  struct Case {
    int32_t x, y;
    HeightDataState state;
  };
  for (Case c : {Case{0, 0, hdsReady}, Case{96, 96, hdsReady}, Case{40, 0, hdsNone},
                 Case{128, 0, hdsNone} /* tile (1, 0) missing */, Case{-32, 0, hdsNone}}) {
    HeightData* hd = land.GetData(c.x, c.y, 33, hdtSmallInt);
    EXPECT_EQ(hd->DataState(), c.state) << c.x << "," << c.y;
  }
  land.SetLandTileDensity(0);  // now every position is a default tile
  HeightData* onDefault = land.GetData(64, 64, 33, hdtSmallInt);
  EXPECT_EQ(onDefault->DataState(), hdsNone);
}

TEST_F(TiledTest, ReadyTileServesItsHeightsAndMaterial) {
  land.SetGenerationRadius(0);
  land.Initialize(-64, 64);
  HeightData* hd = land.GetData(32, 64, 33, hdtSmallInt);
  ASSERT_EQ(hd->DataState(), hdsReady);
  EXPECT_EQ(hd->SmallIntHeight(5, 5), 100);
  EXPECT_EQ(hd->MaterialName(), "Land_p0p0_12");
}

TEST_F(TiledTest, AreaOfAnUnfinishedTileHasNoDataUntilItIsFinished) {
  land.SetGenerationRadius(0);
  HeightData* during = nullptr;
  std::string task;
  land.duringGeneration = [&](int32_t, int32_t) {
    during = land.GetData(0, 0, 33, hdtSmallInt);
    during->RegisterUse();  // as the renderer would hold it
    task = land.Task();
    EXPECT_TRUE(land.LandTileComputing());
  };
  land.Initialize(-64, 64);
  ASSERT_NE(during, nullptr);
  EXPECT_EQ(during->DataState(), hdsNone);
  EXPECT_TRUE(during->Dirty());  // marked when the tile was finished
  HeightData* after = land.GetData(0, 0, 33, hdtSmallInt);
  EXPECT_NE(after, during);
  EXPECT_EQ(after->DataState(), hdsReady);
  EXPECT_FALSE(land.LandTileComputing());
}

TEST_F(TiledTest, AFailedGenerationLeavesTheLandscapeUsable) {
  land.SetGenerationRadius(1);
  land.Initialize(-64, 64);
  CameraOver(1, 0);
  land.duringGeneration = [](int32_t, int32_t) { throw std::runtime_error("painter failed"); };
  EXPECT_THROW(land.Update(), std::runtime_error);
  EXPECT_FALSE(land.LandTileComputing());
  EXPECT_FALSE(land.MapUpdating());
  EXPECT_EQ(land.ComputedLandTile(), nullptr);
  land.duringGeneration = nullptr;
  land.Update();  // retries the tile
  EXPECT_EQ(Held().count({2, 0}), 1u);
}

TEST_F(TiledTest, DroppedTilesMarkTheirAreaDirty) {
  land.SetGenerationRadius(1);
  land.Initialize(-64, 64);
  HeightData* west = land.GetData(-128, 0, 33, hdtSmallInt);
  ASSERT_EQ(west->DataState(), hdsReady);
  CameraOver(2, 0);  // tiles at x = -1 are now 3 away: dropped, one per new tile made
  for (int i = 0; i < 4; ++i)
    land.Update();
  EXPECT_EQ(Held().count({-1, 0}), 0u);
  EXPECT_TRUE(west->Dirty());
}

TEST_F(TiledTest, SettingsAreCopiedOntoLandTiles) {
  land.SetLighting(false);
  land.SetLightDirection({0, -4, 0, 0});
  land.SetShadows(true);
  land.SetLightSmoothing(false);
  land.SetLandCover(false);
  land.SetMaterialName("Grass");
  land.SetTextureScale(3);
  land.SetSea(true);
  land.SetSeaLevel(2);
  land.SetSeaTransparency(10);
  land.SetErosionByRain({true, 0.7f, 0.3f});
  land.SetErosionBySea({true, 1.0f});
  land.SetErosionByLife({true, 2.0f});
  land.SetAmbientLight(0.9f);  // not passed on
  bool painted = false;
  land.SetOnDrawTexture([&](BaseRandomHDS&, int32_t, int32_t, double, const Vector4f&) {
    painted = true;
    return Vector4f{};
  });
  FlatTile tile(&land);
  TiledRndLandscape::ApplyTileSettings(land.TileSettings(), tile);
  EXPECT_FALSE(tile.Lighting());
  EXPECT_EQ(tile.LightDirection().y, -1);
  EXPECT_TRUE(tile.Shadows());
  EXPECT_FALSE(tile.LightSmoothing());
  EXPECT_FALSE(tile.LandCover());
  EXPECT_EQ(tile.MaterialName(), "Grass");
  EXPECT_EQ(tile.TextureScale(), 3);
  EXPECT_TRUE(tile.Sea());
  EXPECT_EQ(tile.InternalSeaLevel(), 256);
  EXPECT_EQ(tile.InternalSeaTransparency(), 1280);
  EXPECT_FLOAT_EQ(tile.ErosionByRain().DepositRate, 0.3f);
  EXPECT_FLOAT_EQ(tile.ErosionBySea().BeachHeight, 1.0f);
  EXPECT_FLOAT_EQ(tile.ErosionByLife().Robustness, 2.0f);
  EXPECT_FLOAT_EQ(tile.AmbientLight(), 0.5f);
  tile.OnDrawTexture()(tile, 0, 0, 0, {});
  EXPECT_TRUE(painted);
}

TEST_F(TiledTest, BoundedModeClampsAndReportsTerrainBounds) {
  land.SetCyclic(false);
  ASSERT_TRUE(renderer.OnGetTerrainBounds());
  float l, t, r, b;
  renderer.OnGetTerrainBounds()(l, t, r, b);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(r, 10000.0f * 128);
  EXPECT_EQ(t, 10000.0f * 128);
  int32_t tx, tz;
  land.FindLandTile(-500, 300, tx, tz);
  EXPECT_EQ(tx, 0);
  EXPECT_EQ(tz, 2);
  land.SetCyclic(true);
  EXPECT_FALSE(renderer.OnGetTerrainBounds());
}

}  // namespace
}  // namespace nesoria
