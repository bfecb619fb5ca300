// Land tiles made on worker threads and adopted by the landscape: the order they are made in,
// cancellation, the adoption's time budget (a fake clock), and what the renderer shows and
// answers across an adoption. The tiles are flat and quick; a test decides when a worker may
// finish one.
#include "random_landscape/land_tile_workers.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/material_library.h"
#include "platform/image/bitmap.h"
#include "platform/jobs/message_pump.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/render_context.h"
#include "random_landscape/land_tile_schedule.h"
#include "random_landscape/tiled_landscape.h"
#include "terrain/roam_patch.h"
#include "terrain/terrain_draw_target.h"
#include "terrain/terrain_renderer.h"
#include "tests/support/flat_tile.h"

namespace nesoria {
namespace {

using Cell = std::pair<int32_t, int32_t>;
constexpr float cFlatHeight = 100;  // internal units

// What the workers' recipe does, and what the test lets it do.
struct Workshop {
  std::mutex m;
  std::condition_variable cv;
  bool hold = false;                     // tiles wait (yielding) until released
  std::vector<Cell> begun;               // in the order the workers began them
  std::vector<std::thread::id> threads;  // the thread that made each of them
  int cancelled = 0;                     // tiles that unwound from a yield
  int made = 0;

  void Release() {
    std::lock_guard lk(m);
    hold = false;
    cv.notify_all();
  }
  void Hold() {
    std::lock_guard lk(m);
    hold = true;
  }
  int Cancelled() {
    std::lock_guard lk(m);
    return cancelled;
  }
  size_t Begun() {
    std::lock_guard lk(m);
    return begun.size();
  }
  void AwaitBegun(size_t n) {
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return begun.size() >= n; });
  }
};

// 128-unit flat tiles, each with a 4 x 4 set of small texture materials, made on workers.
class WorkerTiles : public TiledRndLandscape {
public:
  std::shared_ptr<Workshop> workshop = std::make_shared<Workshop>();
  WorkerTiles() { SetSize(128); }

protected:
  void CreateAndComputeLandTile(int32_t x, int32_t z) override {
    FAIL() << "made on this thread: " << x << "," << z;
  }
  LandTileRecipe MakeLandTileRecipe() const override {
    return [w = workshop](int32_t x, int32_t z, int32_t, LandTileProduct& made) {
      auto tile = std::make_unique<FlatTile>();
      FlatTile& flat = *tile;
      made.tile = std::move(tile);
      flat.SetStandalone(true);
      flat.SetName(LandTileName(x, z));
      flat.SetLandTileInfo({x, z, hdsPreparing});
      flat.Build(128, cFlatHeight);
      struct Unwind {
        Workshop& w;
        ~Unwind() {
          if (std::uncaught_exceptions() == 0) return;
          std::lock_guard lk(w.m);
          ++w.cancelled;
        }
      } unwind{*w};
      {
        std::unique_lock lk(w->m);
        w->begun.push_back({x, z});
        w->threads.push_back(std::this_thread::get_id());
        w->cv.notify_all();
      }
      for (;;) {
        for (int i = 0; i < 512; ++i)
          ProcessMessages();  // where a cancelled tile stops
        std::unique_lock lk(w->m);
        if (!w->hold) break;
        w->cv.wait_for(lk, std::chrono::milliseconds(1));
      }
      made.texture = {4, 32, std::vector<Bitmap24>(16, Bitmap24(2, 2))};
      std::lock_guard lk(w->m);
      ++w->made;
    };
  }
};

// The same tiles made by the synchronous schedule: by the recipe, on this thread.
class RecipeTilesHere : public WorkerTiles {
protected:
  void CreateAndComputeLandTile(int32_t x, int32_t z) override { MakeLandTileHere(x, z); }
};

// Records the materials the frame switches to and the patches it draws.
class RecordingTarget : public TerrainDrawTarget {
public:
  std::vector<std::string> materials;
  int patches = 0;
  void BeginFrame(TerrainRenderer&, AffineVectorList&, TexPointList&) override {
    materials.clear();
    patches = 0;
  }
  void SwitchMaterial(TerrainRenderer&, const std::string&, const std::string& next,
                      RenderContextInfo&) override {
    materials.push_back(next);
  }
  void DrawPatch(ROAMPatch& patch, AffineVectorList& v, IntegerList& i, TexPointList& t) override {
    if (patch.HighRes())
      patch.EmitStrip(v, i, t);
    else
      patch.EmitROAM(v, i, t);
    ++patches;
  }
  void EndPatches(TerrainRenderer&) override {}
  void EndFrame(TerrainRenderer&) override {}
};

class WorkerTilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    renderer.SetTileSize(32);
    renderer.SetMaterialLibrary(&library);
    renderer.SetDrawTarget(target);
    land.SetTerrainRenderer(&renderer);
    land.SetCamera(&camera);
  }
  void TearDown() override {
    land.SetWorkerThreads(0);  // joins the workers while the renderer is whole
    renderer.SetHeightDataSource(nullptr);
  }
  // Above terrain point (x, z) (frame X is minus terrain x).
  void CameraAt(float x, float z) { camera.SetPosition({-x, 6, z}); }
  std::set<Cell> Held() const {
    std::set<Cell> cells;
    for (const auto& t : land.LandTiles())
      cells.insert({t->LandTileInfo().x, t->LandTileInfo().z});
    return cells;
  }
  // The renderer's height under terrain point (x, z), in height units.
  float HeightAt(float x, float z) { return renderer.InterpolatedHeight({x, z, 50, 1}) * 128; }
  void Frame(float x, float z) {
    RenderContextInfo rci;
    rci.cameraPosition = {x, z, 10, 1};
    rci.cameraDirection = {1, 0, 0};
    rci.cameraUp = {0, 0, 1};
    rci.rcci.origin = {x, z, 10};
    rci.rcci.clippingDirection = {1, 0, 0};
    rci.rcci.viewPortRadius = 0.8f;
    rci.rcci.nearClippingDistance = 0.1f;
    rci.rcci.farClippingDistance = 100;
    renderer.BuildList(rci);
  }

  MaterialLibrary library;
  TerrainRenderer renderer;
  std::shared_ptr<RecordingTarget> target = std::make_shared<RecordingTarget>();
  DummyCube frame;
  Camera camera{&frame};
  WorkerTiles land;
};

TEST_F(WorkerTilesTest, TheTileUnderTheCameraIsOrderedFirstThenTheNextAhead) {
  land.workshop->Hold();
  land.SetWorkerThreads(1);
  land.SetGenerationRadius(1);
  land.SetReach(2);
  // Above the middle of tile (3, -2), flying towards terrain +x (frame -X).
  CameraAt(3 * 128 + 64, -2 * 128 + 64);
  camera.SetDirection({-1, 0, 0});
  land.Update();
  land.workshop->AwaitBegun(1);
  EXPECT_EQ(land.workshop->begun.front(), (Cell{3, -2}));
  // One worker busy and one order waiting, no more: the next cell ahead.
  EXPECT_EQ(land.Workers()->Outstanding(), 2u);
  EXPECT_TRUE(land.Workers()->Ordered(4, -2));
  land.workshop->Release();
  land.Workers()->WaitIdle();
  // Each Update tops the orders up, nearest and ahead first, until the reach is made.
  const std::vector<GridCell> order = LandTileOrder(3.5, -1.5, 1, 0, 2);
  std::vector<Cell> adopted;
  for (int frames = 0; land.LandTiles().size() < order.size() && frames < 1000; ++frames) {
    land.Update();
    land.Workers()->WaitIdle();
    while (land.AdoptLandTile(std::chrono::milliseconds(2)))
      adopted.push_back(
          {land.LandTiles().back()->LandTileInfo().x, land.LandTiles().back()->LandTileInfo().z});
  }
  ASSERT_EQ(adopted.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(adopted[i], (Cell{order[i].x, order[i].z})) << i;
  EXPECT_EQ(land.LandTilesAdopted(), int64_t(order.size()));
}

TEST_F(WorkerTilesTest, OrdersAreCancelledWhenTheirTileLeavesReachOrTheSettingsChange) {
  land.workshop->Hold();
  land.SetWorkerThreads(1);
  land.SetGenerationRadius(0);
  land.SetReach(1);
  CameraAt(64, 64);
  land.Update();
  land.workshop->AwaitBegun(1);
  ASSERT_TRUE(land.Workers()->Ordered(0, 0));

  // Ten tiles away: the order being made stops at its next yield, the waiting one is dropped.
  CameraAt(10 * 128 + 64, 64);
  land.Update();
  EXPECT_FALSE(land.Workers()->Ordered(0, 0));
  land.workshop->AwaitBegun(2);  // the worker has moved on to the new camera tile
  EXPECT_EQ(land.workshop->begun[1], (Cell{10, 0}));
  EXPECT_EQ(land.workshop->Cancelled(), 1);

  // New settings: the order in hand is cancelled too, and a tile that finished for the old
  // settings is never adopted.
  land.workshop->Release();
  land.Workers()->WaitIdle();
  land.DiscardLandTiles();
  EXPECT_FALSE(land.AdoptLandTile(std::chrono::milliseconds(2)));
  EXPECT_TRUE(land.LandTiles().empty());
  EXPECT_EQ(land.Workers()->Outstanding(), 0u);
  land.workshop->Hold();
  land.Update();
  land.workshop->AwaitBegun(4);
  land.DiscardLandTiles();
  land.Workers()->WaitIdle();
  EXPECT_EQ(land.workshop->Cancelled(), 2);
  EXPECT_FALSE(land.AdoptLandTile(std::chrono::milliseconds(2)));
}

TEST_F(WorkerTilesTest, AdoptionKeepsToItsBudgetAndOneTilePerCall) {
  using namespace std::chrono;
  steady_clock::time_point now{};
  int prepared = 0;
  land.SetAdoptionClock([&] { return now; });
  land.SetOnPrepareMaterial([&](LibMaterial& m) {
    EXPECT_EQ(library.LibMaterialByName(m.Name()), nullptr) << "in the library before its tile";
    ++prepared;
    now += microseconds(750);  // what uploading one texture costs here
  });
  land.SetWorkerThreads(1);
  land.SetGenerationRadius(0);
  land.SetReach(1);
  CameraAt(64, 64);
  land.Update();  // the centre and one more
  land.Workers()->WaitIdle();

  // 16 materials at 0.75 ms within 2 ms: three a call, the tile itself joins at the sixth.
  const std::vector<int> expected = {3, 6, 9, 12, 15, 16};
  for (size_t call = 0; call < expected.size(); ++call) {
    const bool joined = land.AdoptLandTile(milliseconds(2));
    EXPECT_EQ(prepared, expected[call]) << call;
    EXPECT_EQ(joined, call + 1 == expected.size()) << call;
    if (!joined) {
      EXPECT_TRUE(land.LandTiles().empty()) << "a tile is served only with all its textures";
      EXPECT_EQ(HeightAt(64, 64), 0);
    }
  }
  EXPECT_EQ(Held(), (std::set<Cell>{{0, 0}}));
  EXPECT_EQ(library.Count(), 16);
  EXPECT_FLOAT_EQ(HeightAt(64, 64), cFlatHeight);

  // The next call begins the second tile and does not finish it; a budget of nothing still
  // makes one step a call.
  EXPECT_FALSE(land.AdoptLandTile(milliseconds(2)));
  EXPECT_EQ(prepared, 19);
  EXPECT_FALSE(land.AdoptLandTile(nanoseconds(0)));
  EXPECT_EQ(prepared, 20);
  EXPECT_EQ(land.LandTiles().size(), 1u);
  EXPECT_EQ(library.Count(), 16);
  while (!land.AdoptLandTile(milliseconds(2))) {
  }
  EXPECT_EQ(land.LandTiles().size(), 2u);
  EXPECT_EQ(prepared, 32);
  EXPECT_FALSE(land.AdoptLandTile(milliseconds(2))) << "nothing left";
}

TEST_F(WorkerTilesTest, TheCameraHeightIsTheLandsAcrossAdoptionsOnTheRealRenderer) {
  land.SetWorkerThreads(2);
  land.SetGenerationRadius(0);
  land.SetReach(1);
  // The camera near the east edge of tile (0, 0), where the renderer's tiles also reach into
  // tile (1, 0): adopting that one marks them dirty.
  const float x = 127.5f, z = 64;
  land.Initialize(-x, z);
  ASSERT_EQ(Held(), (std::set<Cell>{{0, 0}}));
  // Before the renderer has drawn a frame, and so asked for any tile.
  EXPECT_FLOAT_EQ(HeightAt(x, z), cFlatHeight);
  Frame(x, z);
  EXPECT_FLOAT_EQ(HeightAt(x, z), cFlatHeight);

  land.Update();
  while (Held().size() < 5) {
    land.Workers()->WaitIdle();
    if (!land.AdoptLandTile(std::chrono::milliseconds(2))) {
      land.Update();
      continue;
    }
    // Straight after the adoption, before the next frame: never the empty ground's 0.
    EXPECT_FLOAT_EQ(HeightAt(x, z), cFlatHeight) << Held().size() << " held";
    Frame(x, z);
    EXPECT_FLOAT_EQ(HeightAt(x, z), cFlatHeight);
    for (const std::string& m : target->materials)
      EXPECT_TRUE(m.empty() || library.LibMaterialByName(m)) << m << " drawn without its texture";
  }
  EXPECT_TRUE(Held().count({1, 0}));
  EXPECT_GT(target->patches, 0);

  // New settings throw every tile away: the next frame draws none of them, not even once
  // without its texture, and the ground is the sea's.
  land.DiscardLandTiles();
  Frame(x, z);
  EXPECT_EQ(target->patches, 0);
  for (const std::string& m : target->materials)
    EXPECT_TRUE(m.empty()) << m << " drawn after its tile went";
  EXPECT_EQ(HeightAt(x, z), 0);
}

TEST_F(WorkerTilesTest, ARingOnTheWorkersEndsWhenAskedToStop) {
  land.workshop->Hold();
  land.SetWorkerThreads(2);
  land.SetGenerationRadius(1);
  int asked = 0;
  land.SetOnStopInitialize([&] {
    ++asked;
    return land.workshop->Begun() >= 2;  // stop once the workers are busy
  });
  land.Initialize(-64, 64);
  EXPECT_GE(asked, 1);
  EXPECT_TRUE(land.LandTiles().empty());
  EXPECT_EQ(land.Ring(), (RingProgress{}));
  // The landscape going cancels what is left.
  land.SetWorkerThreads(0);
  EXPECT_EQ(land.workshop->Cancelled(), 2);
}

// A tile that says what it is doing, as the generation's steps do: it reports a step, yields
// through a status copy or more, and goes on to its last step, which is all a tile quicker
// than the copies shows.
class ReportingTile : public FlatTile {
public:
  void Report(const char* task, int32_t progress) {
    task_ = task;
    taskProgress_ = progress;
  }
};

// The caption looks every 500 ms; a tile takes milliseconds. It shows the tile being made, or
// else the last step one reported since it last looked, and "Idle" only when no tile was in
// work meanwhile.
TEST(LandTileWorkersStatus, TheCaptionSeesWhatTheWorkersDidSinceItLastLooked) {
  Workshop shop;
  auto recipe = std::make_shared<const LandTileRecipe>(
      [&shop](int32_t x, int32_t z, int32_t, LandTileProduct& made) {
        auto tile = std::make_unique<ReportingTile>();
        ReportingTile& t = *tile;
        made.tile = std::move(tile);
        t.SetStandalone(true);
        t.SetName(TiledRndLandscape::LandTileName(x, z));
        t.Build(128, cFlatHeight);
        t.Report(cTaskLightMap, 40);
        {
          std::lock_guard lk(shop.m);
          shop.begun.push_back({x, z});
          shop.cv.notify_all();
        }
        for (;;) {
          for (int i = 0; i < 512; ++i)
            ProcessMessages();
          std::unique_lock lk(shop.m);
          if (!shop.hold) break;
          shop.cv.wait_for(lk, std::chrono::milliseconds(1));
        }
        t.Report(cTaskTexture, 75);  // its last step, ended without another yield
      });
  LandTileWorkers workers(1);
  EXPECT_EQ(workers.TakeRecentTask(), (GeneratorTask{"Idle", 0}));

  shop.Hold();
  workers.Order(0, 0, 1, 1, recipe, 0);
  shop.AwaitBegun(1);
  // Being made: its step, once a status copy has come (a tile held here yields on and on).
  GeneratorTask seen;
  while (seen.task == "Idle")
    seen = workers.TakeRecentTask();
  EXPECT_EQ(seen, (GeneratorTask{cTaskLightMap, 40}));

  // Finished between two looks: the next look still sees its last step, done, and the one
  // after that finds the workers idle.
  shop.Release();
  workers.WaitIdle();
  EXPECT_EQ(workers.Task(), "Idle");  // at this instant
  EXPECT_EQ(workers.TakeRecentTask(), (GeneratorTask{cTaskTexture, 100}));
  EXPECT_EQ(workers.TakeRecentTask(), (GeneratorTask{"Idle", 0}));
}

}  // namespace
}  // namespace nesoria

namespace nesoria {
namespace {

// A landscape with a recipe, its renderer and library, and a camera, making the camera's tile
// alone.
class SynchronousSchedule : public ::testing::Test {
protected:
  SynchronousSchedule() {
    renderer.SetTileSize(32);
    renderer.SetMaterialLibrary(&library);
    land.SetTerrainRenderer(&renderer);
    land.SetCamera(&camera);
    land.SetGenerationRadius(0);
  }
  ~SynchronousSchedule() override { renderer.SetHeightDataSource(nullptr); }

  MaterialLibrary library;
  TerrainRenderer renderer;
  DummyCube frame;
  Camera camera{&frame};
  RecipeTilesHere land;
};

// Without workers a landscape with a recipe makes each tile by it on this thread and adopts
// it at once, as a worker's tile is adopted: its bitmaps prepared as materials, then joined
// with the tile.
TEST_F(SynchronousSchedule, MakesEachTileByTheRecipeHereAndAdoptsItAtOnce) {
  int prepared = 0, adopted = 0;
  land.SetOnPrepareMaterial([&](LibMaterial& m) {
    EXPECT_EQ(library.LibMaterialByName(m.Name()), nullptr) << "in the library before its tile";
    EXPECT_EQ(m.TextureImage().Width(), 2);
    ++prepared;
  });
  land.SetOnLandTileAdopted([&](CustomRandomHDS& tile) {
    EXPECT_EQ(tile.Owner(), &land);
    EXPECT_EQ(tile.TerrainRenderer(), &renderer);
    ++adopted;
  });
  // The tile is the landscape's to show from its first yield on: the caption reads its task.
  bool seenMaking = false;
  SetMessagePump(
      [&] {
        if (!land.ComputedLandTile()) return;
        seenMaking = true;
        EXPECT_TRUE(land.LandTileComputing());
        EXPECT_TRUE(land.LandTiles().empty()) << "held before it is finished";
      },
      std::chrono::nanoseconds(0), 1);
  land.Initialize(-64, 64);
  SetMessagePump({});
  EXPECT_TRUE(seenMaking);
  EXPECT_EQ(land.workshop->begun, (std::vector<Cell>{{0, 0}}));
  ASSERT_EQ(land.LandTiles().size(), 1u);
  EXPECT_EQ(land.LandTiles().front()->LandTileInfo().State, hdsReady);
  EXPECT_EQ(land.ComputedLandTile(), nullptr);
  EXPECT_FALSE(land.LandTileComputing());
  EXPECT_EQ(prepared, 16);
  EXPECT_EQ(adopted, 1);
  EXPECT_EQ(land.LandTilesAdopted(), 1);
  EXPECT_EQ(library.Count(), 16);
  EXPECT_NE(library.LibMaterialByName("Land_p0p0_31"), nullptr);
  EXPECT_FLOAT_EQ(renderer.InterpolatedHeight({64, 64, 50, 1}) * 128, cFlatHeight);
}

// From workers to this thread and back: the tiles held stay, and each schedule's ring goes on
// from them, making only what is missing.
TEST_F(SynchronousSchedule, TakesOverFromTheWorkersAndHandsBack) {
  land.SetReach(0);
  land.SetWorkerThreads(1);
  land.Initialize(-64, 64);
  ASSERT_EQ(land.LandTiles().size(), 1u);
  const std::thread::id here = std::this_thread::get_id();
  EXPECT_NE(land.workshop->threads.front(), here) << "the ring is the workers'";

  land.SetWorkerThreads(0);
  EXPECT_EQ(land.Workers(), nullptr);
  EXPECT_FALSE(land.Asynchronous());
  EXPECT_EQ(land.LandTiles().size(), 1u);
  land.Relocate(-(128 + 64), 64);  // over tile (1, 0), (0, 0) kept
  ASSERT_EQ(land.LandTiles().size(), 2u);
  EXPECT_EQ(land.LandTiles().back()->LandTileInfo().x, 1);
  EXPECT_EQ(land.workshop->threads.back(), here) << "made here";
  EXPECT_EQ(library.Count(), 32);

  land.SetWorkerThreads(1);
  land.Relocate(-(2 * 128 + 64), 64);  // over tile (2, 0), (0, 0) out of reach
  std::set<Cell> held;
  for (const auto& t : land.LandTiles())
    held.insert({t->LandTileInfo().x, t->LandTileInfo().z});
  EXPECT_EQ(held, (std::set<Cell>{{1, 0}, {2, 0}}));
  EXPECT_EQ(land.workshop->threads.size(), 3u) << "only the missing tile made";
  EXPECT_NE(land.workshop->threads.back(), here);
  land.SetWorkerThreads(0);
}

}  // namespace
}  // namespace nesoria
