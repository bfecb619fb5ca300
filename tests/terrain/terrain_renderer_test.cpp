// Whole renderer frames without an OpenGL context: a recording draw target stands in for
// the graphics side, so scan, hashing, resolution choice, linking and material order are
// checked directly.
#include "terrain/terrain_renderer.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/material_library.h"
#include "platform/scene/render_context.h"
#include "terrain/terrain_draw_target.h"
#include "tests/support/flat_source.h"
#include "tests/support/hill_source.h"

namespace nesoria {
namespace {

class RecordingTarget : public TerrainDrawTarget {
public:
  std::vector<std::string> materials;  // names switched to, in order
  std::vector<ROAMPatch*> drawn;
  int frames = 0;
  void BeginFrame(TerrainRenderer&, AffineVectorList&, TexPointList&) override { ++frames; }
  void SwitchMaterial(TerrainRenderer&, const std::string&, const std::string& next,
                      RenderContextInfo&) override {
    materials.push_back(next);
  }
  void DrawPatch(ROAMPatch& patch, AffineVectorList& v, IntegerList& i, TexPointList& t) override {
    if (patch.HighRes())
      patch.EmitStrip(v, i, t);
    else
      patch.EmitROAM(v, i, t);
    drawn.push_back(&patch);
  }
  void EndPatches(TerrainRenderer&) override {}
  void EndFrame(TerrainRenderer&) override {}
};

// A camera context looking along +x (local frame = world frame here), far distance `far`.
RenderContextInfo LookingAlongX(Vector3f eye, float far, float viewPortRadius = 0.8f) {
  RenderContextInfo rci;
  rci.cameraPosition = {eye.x, eye.y, eye.z, 1};
  rci.cameraDirection = {1, 0, 0};
  rci.cameraUp = {0, 0, 1};
  rci.rcci.origin = eye;
  rci.rcci.clippingDirection = {1, 0, 0};
  rci.rcci.viewPortRadius = viewPortRadius;
  rci.rcci.nearClippingDistance = 0.1f;
  rci.rcci.farClippingDistance = far;
  return rci;
}

class RendererTest : public ::testing::Test {
protected:
  void SetUp() override {
    renderer.SetDrawTarget(target);
    renderer.SetTileSize(32);
    renderer.SetHeightDataSource(&source);
    source.SetMaxPoolSize(1 << 30);
  }
  void TearDown() override { renderer.SetHeightDataSource(nullptr); }
  void Frame(RenderContextInfo rci) { renderer.BuildList(rci); }

  HillSource source;
  TerrainRenderer renderer;
  std::shared_ptr<RecordingTarget> target = std::make_shared<RecordingTarget>();
};

TEST(TerrainRendererHash, HashKeyUsesLogicalShifts) {
  EXPECT_EQ(TerrainRenderer::HashKey(32, 0), 32u);
  EXPECT_EQ(TerrainRenderer::HashKey(0, 32), 65u);
  EXPECT_EQ(TerrainRenderer::HashKey(-32, 0), 990u);
}

TEST_F(RendererTest, TileSizeRoundsUpToAPowerOfTwoOfAtLeastEight) {
  struct Case {
    int in, out;
  };
  for (Case c : {Case{5, 8}, Case{33, 64}, Case{32, 32}, Case{8, 8}, Case{100, 128}}) {
    renderer.SetTileSize(c.in);
    EXPECT_EQ(renderer.TileSize(), c.out) << c.in;
  }
  renderer.SetTileSize(32);
  Frame(LookingAlongX({16, 16, 10}, 100));
  const size_t held = renderer.HeldTileCount();
  ASSERT_GT(held, 0u);
  renderer.SetTileSize(32);  // the current value: nothing released
  EXPECT_EQ(renderer.HeldTileCount(), held);
  renderer.SetTileSize(64);
  EXPECT_EQ(renderer.HeldTileCount(), 0u);
}

TEST_F(RendererTest, ScanSquareHasTwoKPlusOneTilesASide) {
  // Tile ground radius for T = 32, scale 1: sqrt(2) * 16.
  for (float far : {50.0f, 200.0f, 700.0f}) {
    renderer.ReleaseAllTiles();
    Frame(LookingAlongX({16, 16, 10}, far));
    const float groundRadius = std::sqrt(2.0f) * 16;
    const int k = int(std::nearbyint((far + groundRadius) / 32 + 1));
    EXPECT_EQ(renderer.HeldTileCount(), size_t((2 * k + 1) * (2 * k + 1))) << far;
    // Centred on the eye's tile: origins from -k*32 to k*32.
    EXPECT_NE(renderer.FindHeldTile(-k * 32, -k * 32), nullptr);
    EXPECT_NE(renderer.FindHeldTile(k * 32, k * 32), nullptr);
    EXPECT_EQ(renderer.FindHeldTile((k + 1) * 32, 0), nullptr);
  }
}

TEST_F(RendererTest, TerrainBoundsCutTheScanSquareToWholeTiles) {
  renderer.SetOnGetTerrainBounds([](float& l, float& t, float& r, float& b) {
    l = 0;
    b = 0;
    t = 100;  // the last whole tile ends at 96
    r = 64;
  });
  Frame(LookingAlongX({16, 16, 10}, 200));
  std::set<std::pair<int, int>> held;
  for (int y = -640; y <= 640; y += 32)
    for (int x = -640; x <= 640; x += 32)
      if (renderer.FindHeldTile(x, y)) held.insert({x, y});
  std::set<std::pair<int, int>> expected;
  for (int y = 0; y <= 64; y += 32)
    for (int x = 0; x <= 32; x += 32)
      expected.insert({x, y});
  EXPECT_EQ(held, expected);
}

TEST_F(RendererTest, TilesOutsideTheViewAreKeptButNotDrawnOrListed) {
  std::vector<HeightData*> listed;
  renderer.SetOnHeightDataPostRender(
      [&](RenderContextInfo&, const std::vector<HeightData*>& tiles) { listed = tiles; });
  Frame(LookingAlongX({16, 16, 10}, 300, 0.3f));
  // Tile bounding spheres are large (they span the whole height range): only a tile more
  // than a radius (334) behind the eye is certainly out of view.
  HeightData* behind = renderer.FindHeldTile(-352, 0);
  ASSERT_NE(behind, nullptr);  // fetched although behind the camera
  EXPECT_EQ(behind->ObjectTag(), nullptr);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), behind), 0);
  HeightData* ahead = renderer.FindHeldTile(160, 0);
  ASSERT_NE(ahead, nullptr);
  EXPECT_NE(ahead->ObjectTag(), nullptr);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), ahead), 1);
  EXPECT_EQ(behind->UseCounter(), 1);
}

TEST_F(RendererTest, EmptyTilesAreListedAndHeldButGetNoPatch) {
  source.emptyWestOf = 64;
  std::vector<HeightData*> listed;
  renderer.SetOnHeightDataPostRender(
      [&](RenderContextInfo&, const std::vector<HeightData*>& tiles) { listed = tiles; });
  Frame(LookingAlongX({16, 16, 10}, 300));
  HeightData* empty = renderer.FindHeldTile(32, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->DataState(), hdsNone);
  EXPECT_EQ(empty->ObjectTag(), nullptr);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), empty), 1);
  for (ROAMPatch* p : target->drawn)
    EXPECT_GE(p->HeightData()->XLeft(), 64);
  Frame(LookingAlongX({16, 16, 10}, 300));
  EXPECT_EQ(renderer.FindHeldTile(32, 0), empty);  // still held, not requested again
}

TEST_F(RendererTest, HighResolutionExactlyWithinQualityDistancePlusHalfTileRadius) {
  const Vector3f eye{16, 16, 10};
  const float tileRadius = std::sqrt(256.0f * 256 + 2 * 16.0f * 16) * 1.3f;
  for (float quality : {0.0f, 40.0f, 150.0f}) {
    SCOPED_TRACE(quality);
    renderer.SetQualityDistance(quality);
    target->drawn.clear();
    Frame(LookingAlongX(eye, 600));
    ASSERT_FALSE(target->drawn.empty());
    for (ROAMPatch* p : target->drawn) {
      const Vector3f c = p->VertexOffset();  // the tile centre
      const float dist = Length(c - eye);
      EXPECT_EQ(p->HighRes(), quality > 0 && dist < quality + tileRadius / 2) << c.x << "," << c.y;
    }
  }
}

TEST_F(RendererTest, MaterialSwitchesOnlyWhenTheNameChanges) {
  MaterialLibrary library;
  renderer.SetMaterialLibrary(&library);
  renderer.SetQualityDistance(100);  // some patches drawn at once, the rest deferred
  Frame(LookingAlongX({16, 16, 10}, 400, 2.0f));
  // Expected: the drawn patches' names in draw order, runs collapsed, then back to the
  // renderer's own material.
  std::vector<std::string> expected;
  std::string current;
  for (ROAMPatch* p : target->drawn) {
    const std::string& name = p->HeightData()->MaterialName();
    if (name != current) expected.push_back(current = name);
  }
  expected.push_back("");
  EXPECT_EQ(target->materials, expected);
  EXPECT_LT(target->materials.size(), target->drawn.size());  // neighbours share materials
  renderer.SetMaterialLibrary(nullptr);
}

TEST_F(RendererTest, WithoutLibraryNoMaterialIsSwitched) {
  Frame(LookingAlongX({16, 16, 10}, 300));
  EXPECT_TRUE(target->materials.empty());
  EXPECT_FALSE(target->drawn.empty());
}

TEST_F(RendererTest, LastTriangleCountIsTheSumOverDrawnPatches) {
  renderer.SetQualityDistance(60);
  Frame(LookingAlongX({16, 16, 10}, 400));
  int sum = 0;
  for (ROAMPatch* p : target->drawn)
    sum += p->TriangleCount();
  EXPECT_EQ(renderer.LastTriangleCount(), sum);
  EXPECT_GT(sum, 0);
}

TEST_F(RendererTest, NeighbouringPatchesAreLinkedWestAndNorth) {
  Frame(LookingAlongX({16, 16, 10}, 300, 2.0f));
  ROAMPatch* a = static_cast<ROAMPatch*>(renderer.FindHeldTile(64, 0)->ObjectTag());
  ROAMPatch* east = static_cast<ROAMPatch*>(renderer.FindHeldTile(96, 0)->ObjectTag());
  ROAMPatch* south = static_cast<ROAMPatch*>(renderer.FindHeldTile(64, 32)->ObjectTag());
  ASSERT_TRUE(a && east && south);
  EXPECT_EQ(east->West(), a);
  EXPECT_EQ(a->East(), east);
  EXPECT_EQ(south->North(), a);
  EXPECT_EQ(a->South(), south);
}

TEST_F(RendererTest, TilesLeavingTheSquareAreReleasedAndCleanedUp) {
  source.SetMaxPoolSize(0);  // released tiles go at the next clean-up
  Frame(LookingAlongX({16, 16, 10}, 100));
  HeightData* west = renderer.FindHeldTile(-128, 0);
  ASSERT_NE(west, nullptr);
  const size_t before = source.TileCount();
  Frame(LookingAlongX({16 + 320, 16, 10}, 100));
  EXPECT_EQ(renderer.FindHeldTile(-128, 0), nullptr);
  EXPECT_EQ(source.TileCount(), renderer.HeldTileCount());  // nothing unheld survives
  EXPECT_EQ(renderer.HeldTileCount(), before);
}

// Over open sea every tile is empty. Tiles the camera has left must not pile up in the
// source's cache, or a long flight would grow without bound and every lookup slow down.
TEST_F(RendererTest, FlyingOverEmptyTerrainKeepsTheCacheToTheHeldTiles) {
  source.emptyWestOf = 1 << 30;
  source.SetMaxPoolSize(0);
  for (int step = 0; step < 20; ++step) {
    Frame(LookingAlongX({16.0f + 64 * step, 16, 10}, 200));
    ASSERT_EQ(source.TileCount(), renderer.HeldTileCount()) << step;
  }
}

TEST_F(RendererTest, DirtyTilesAreDroppedWithTheirPatchesAndRequestedAgain) {
  Frame(LookingAlongX({16, 16, 10}, 200));
  HeightData* tile = renderer.FindHeldTile(64, 0);
  ASSERT_NE(tile, nullptr);
  ASSERT_NE(tile->ObjectTag(), nullptr);
  source.MarkDirty(64, 0, 64, 0);
  const int requests = source.requests;
  // Replaced before it is drawn (its materials may be gone); the stale one is freed at the
  // frame's end.
  Frame(LookingAlongX({16, 16, 10}, 200));
  HeightData* fresh = renderer.FindHeldTile(64, 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->Dirty());
  EXPECT_GT(source.requests, requests);
}

TEST_F(RendererTest, PrecisionChangeRebuildsPatchesAndReleasesTiles) {
  TerrainRenderer fresh;
  fresh.SetCLODPrecision(7);  // before any tile: only stored
  EXPECT_EQ(fresh.CLODPrecision(), 7);
  Frame(LookingAlongX({16, 16, 10}, 200));
  HeightData* tile = renderer.FindHeldTile(64, 0);
  ASSERT_EQ(tile->UseCounter(), 1);
  renderer.SetCLODPrecision(50);
  EXPECT_EQ(renderer.HeldTileCount(), 0u);
  EXPECT_EQ(tile->UseCounter(), 0);
  EXPECT_EQ(tile->ObjectTag(), nullptr);
  EXPECT_THROW(renderer.SetCLODPrecision(0), std::invalid_argument);
}

// What the frame governor turns every few frames: the held tiles and their patches stay,
// and the next frame's bintrees are coarser.
TEST_F(RendererTest, PrecisionFactorCoarsensTheNextFrameWithoutReleasingAnything) {
  const RenderContextInfo view = LookingAlongX({16, 16, 10}, 300);
  Frame(view);
  const int full = renderer.LastTriangleCount();
  HeightData* tile = renderer.FindHeldTile(64, 0);
  ASSERT_NE(tile, nullptr);
  void* patch = tile->ObjectTag();
  const size_t held = renderer.HeldTileCount();
  renderer.SetCLODPrecisionFactor(2);
  Frame(view);
  EXPECT_LT(renderer.LastTriangleCount(), full);
  EXPECT_EQ(renderer.HeldTileCount(), held);
  EXPECT_EQ(renderer.FindHeldTile(64, 0), tile);
  EXPECT_EQ(tile->ObjectTag(), patch);
  renderer.SetCLODPrecisionFactor(1);
  Frame(view);
  EXPECT_EQ(renderer.LastTriangleCount(), full);
  for (float bad : {0.0f, -2.0f, std::nanf(""), INFINITY})
    EXPECT_THROW(renderer.SetCLODPrecisionFactor(bad), std::invalid_argument) << bad;
  EXPECT_EQ(renderer.CLODPrecisionFactor(), 1.0f);
}

TEST_F(RendererTest, SourceDestructionLeavesTheRendererWithoutSource) {
  auto other = std::make_unique<HillSource>();
  TerrainRenderer r;
  r.SetDrawTarget(target);
  r.SetHeightDataSource(other.get());
  r.BuildList(*std::make_unique<RenderContextInfo>(LookingAlongX({16, 16, 10}, 100)));
  ASSERT_GT(r.HeldTileCount(), 0u);
  other.reset();
  EXPECT_EQ(r.HeightDataSource(), nullptr);
  EXPECT_EQ(r.HeldTileCount(), 0u);
  RenderContextInfo rci = LookingAlongX({16, 16, 10}, 100);
  r.BuildList(rci);  // draws nothing, touches nothing freed
  EXPECT_EQ(r.InterpolatedHeight({0, 0, 0, 1}), 0);
}

TEST_F(RendererTest, ASourceThatCannotBeClearedIsKeptAndStillWatched) {
  auto old = std::make_unique<HillSource>();
  HillSource next;
  TerrainRenderer r;
  r.SetDrawTarget(target);
  r.SetHeightDataSource(old.get());
  // Someone else still holds a tile of the old source, so its Clear refuses.
  HeightData* held = old->GetData(0, 0, 33, hdtSmallInt);
  held->RegisterUse();
  EXPECT_THROW(r.SetHeightDataSource(&next), std::runtime_error);
  EXPECT_EQ(r.HeightDataSource(), old.get());
  RenderContextInfo rci = LookingAlongX({16, 16, 10}, 100);
  r.BuildList(rci);  // the old source still serves
  EXPECT_GT(r.HeldTileCount(), 0u);
  held->Release();
  old.reset();  // and still tells the renderer when it goes
  EXPECT_EQ(r.HeightDataSource(), nullptr);
  EXPECT_EQ(r.HeldTileCount(), 0u);
}

TEST_F(RendererTest, TileSizesBeyondTheLargestMapAreRefused) {
  renderer.SetTileSize(16384);
  EXPECT_EQ(renderer.TileSize(), 16384);
  for (int32_t v : {16385, (1 << 30) + 1, INT32_MAX}) {
    EXPECT_THROW(renderer.SetTileSize(v), std::invalid_argument) << v;
    EXPECT_EQ(renderer.TileSize(), 16384);
  }
}

// Rays onto flat ground at height 0, in a frame where world y is the height axis as in the
// program.
TEST(TerrainRendererRay, RayDownOntoFlatGroundConvergesAndRayUpMisses) {
  FlatSource flat;
  TerrainRenderer r;
  r.SetDirection({0, 1, 0});  // local z (height) along world y
  r.SetUp({0, 0, 1});
  r.SetHeightDataSource(&flat);
  Vector4f hit, normal;
  ASSERT_TRUE(r.RayCastIntersect({5, 50, 7, 1}, {0, -1, 0, 0}, &hit, &normal));
  EXPECT_NEAR(hit.y, 0, 0.001f);
  EXPECT_NEAR(hit.x, 5, 1e-4f);
  EXPECT_NEAR(hit.z, 7, 1e-4f);
  EXPECT_NEAR(std::fabs(normal.y), 1, 1e-4f);
  EXPECT_FALSE(r.RayCastIntersect({5, 50, 7, 1}, {0, 1, 0, 0}));
  r.SetHeightDataSource(nullptr);
}

// Far from the origin single precision cannot tell tiles apart, and beyond the int32_t range
// coordinates cannot even be converted: frames and height queries there must stay defined
// (the sanitizer build checks) and end, drawing no terrain past what can be addressed.
TEST_F(RendererTest, FramesAndHeightQueriesFarFromTheOriginStayDefined) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  for (Vector3f eye : {Vector3f{1e12f, -1e12f, 10}, Vector3f{-3e38f, 3e38f, 10},
                       Vector3f{inf, 16, 10}, Vector3f{16, -inf, 1e30f}}) {
    SCOPED_TRACE(testing::Message() << eye.x << "," << eye.y << "," << eye.z);
    target->drawn.clear();
    Frame(LookingAlongX(eye, 200));
    EXPECT_TRUE(target->drawn.empty());
    EXPECT_EQ(renderer.InterpolatedHeight({eye.x, eye.y, 0, 1}), 0);
  }
  // Beyond the addressable grid there is no terrain, even from a source that serves every
  // tile it is asked for.
  FlatSource flat;
  flat.SetDefaultHeight(-7);
  renderer.SetHeightDataSource(&flat);
  for (float x : {1e12f, -1e10f, std::nanf("")})
    EXPECT_EQ(renderer.InterpolatedHeight({x, 5, 0, 1}), -7 * renderer.Scale().z / 128) << x;
  EXPECT_EQ(renderer.InterpolatedHeight({5, 5, 0, 1}), 0);
  renderer.SetHeightDataSource(&source);
}

}  // namespace
}  // namespace nesoria
