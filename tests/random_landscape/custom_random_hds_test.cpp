// Tests of the custom random landscape: its map, constraints, renderer and serving tiles.
#include "random_landscape/custom_random_hds.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/random_landscape/test_map.h"

namespace nesoria {
namespace {

// Distinct, irregular heights so that reading a wrong point shows.
float Irregular(int x, int y) { return float((x * 37 + y * 101) % 211) - 50.25f; }

TEST(CustomRandomHDS, NeighbourTablesPairOppositeEntriesAndUseTheSingleDiagonalWeight) {
  // Comparing the bits accepts one exact float only, where a decimal comparison would let a nearly
  // equal weight pass. memcpy reads them without breaking the aliasing rules.
  uint32_t bits;
  std::memcpy(&bits, &NeighW[0], sizeof bits);
  EXPECT_EQ(bits, 0x3F350565u);
  // Four steps round the ring of eight lead to the opposite neighbour, so both offsets change
  // sign. Neighbours with two nonzero offsets share NeighW[0] and the straight ones weigh 1; as
  // NeighW[0] is not 1, entry 0 must itself be a diagonal.
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(NeighX[(k + 4) % 8], -NeighX[k]) << k;
    EXPECT_EQ(NeighY[(k + 4) % 8], -NeighY[k]) << k;
    EXPECT_EQ(NeighW[k], (NeighX[k] != 0 && NeighY[k] != 0) ? NeighW[0] : 1.0f) << k;
  }
  EXPECT_EQ(NeighW[8], 2.0f);
}

TEST(CustomRandomHDS, ConstructionTurnsOnLandCoverWrapAroundAndTheBuiltInPainter) {
  TestMap master;
  TestMap slave(nullptr, AsSlave);
  // Master and slave have to start alike apart from the mode flag, and neither has a height map
  // before SetSize.
  for (TestMap* m : {&master, &slave}) {
    EXPECT_TRUE(m->LandCover());
    EXPECT_TRUE(m->Cyclic());
    EXPECT_TRUE(m->OnDrawTexture());
    EXPECT_EQ(m->Size(), 0);
    EXPECT_TRUE(m->HeightMap().Empty());
  }
  EXPECT_FALSE(master.IsSlave());
  EXPECT_TRUE(slave.IsSlave());
}

TEST(CustomRandomHDS, ConstraintsClampOrWrapCoordinates) {
  struct Case {
    bool cyclic;
    int x, y;              // asked
    int expectX, expectY;  // point read
  };
  // At size 128 a bounded map has points 0 to 128, so clamping may return 128. A cyclic map
  // repeats every 128, so only 0 to 127 come back: 300 - 2 * 128 = 44 and -129 + 2 * 128 = 127.
  const Case cases[] = {
      {false, -5, 200, 0, 128},   {false, 128, 128, 128, 128}, {false, 7, -1, 7, 0},
      {true, -1, 128, 127, 0},    {true, 128, 0, 0, 0},        {true, 129, -128, 1, 0},
      {true, -129, 300, 127, 44},  // beyond -S: a full modulo, never a negative index
  };
  TestMap map;
  map.SetSize(128);
  // Column 128 gets heights of its own, at row 0 94 - 50.25 against 0 - 50.25 in column 0, so a
  // cyclic read that forgot to wrap 128 to 0 would show.
  map.Fill(Irregular);
  for (const Case& c : cases) {
    map.SetCyclic(c.cyclic);
    EXPECT_EQ(map.GetHeight(c.x, c.y), Irregular(c.expectX, c.expectY))
        << (c.cyclic ? "cyclic " : "bounded ") << c.x << "," << c.y;
  }
}

TEST(CustomRandomHDS, ReadingWithoutAMapIsAClearError) {
  TestMap map;
  // Wrapping and clamping take different paths to a point, and with size 0 neither has one to
  // offer, so both must stop at the same assertion.
  for (bool cyclic : {true, false}) {
    map.SetCyclic(cyclic);
    try {
      map.GetHeight(5, 7);
      ADD_FAILURE() << "no error, cyclic " << cyclic;
    } catch (const AssertionFailure& e) {
      EXPECT_NE(std::string(e.what()).find("no height map"), std::string::npos) << e.what();
    }
  }
}

TEST(CustomRandomHDS, RealConstraintsClampOrWrapKeepingTheFraction) {
  struct Case {
    bool cyclic;
    float x, y, expectX, expectY;
  };
  // The period is 128 for real coordinates too: -1.5 + 128 = 126.5 and 255.75 - 128 = 127.75.
  // These fractions are exact in binary, which is why the checks can use plain equality.
  const Case cases[] = {
      {false, -0.5f, 130.25f, 0, 128},
      {false, 3.75f, 128, 3.75f, 128},
      {true, 128.5f, 3.25f, 0.5f, 3.25f},
      {true, -1.5f, 255.75f, 126.5f, 127.75f},  // the integer part wraps, the fraction stays
  };
  TestMap map;
  map.SetSize(128);
  for (const Case& c : cases) {
    // The clamps change their arguments in place, so each case works on copies.
    float x = c.x, y = c.y;
    if (c.cyclic)
      map.CyclicClamp(x, y);
    else
      map.BoundaryClamp(x, y);
    EXPECT_EQ(x, c.expectX) << c.x;
    EXPECT_EQ(y, c.expectY) << c.y;
  }
}

TEST(CustomRandomHDS, InterpolateUsesTheTriangleOnTheRightSideOfTheDiagonal) {
  TestMap map;
  map.SetSize(16);
  map.Fill(Irregular);
  const auto h = [](int x, int y) { return double(Irregular(x, y)); };
  struct Case {
    float x, y;
    double expected;
  };
  // Each cell is split along the line from (x, y) to (x + 1, y + 1), and the height is built from
  // the right-angled corner of the triangle hit. For (2.25, 3.75) that corner is (2, 4), a quarter
  // of a cell away along both axes, hence the two factors of 0.25.
  const Case cases[] = {
      // fx <= fy: points (2, 4), (3, 4), (2, 3).
      {2.25f, 3.75f, (h(3, 4) - h(2, 4)) * 0.25 + h(2, 4) + (h(2, 3) - h(2, 4)) * 0.25},
      // fx > fy: points (3, 3), (2, 3), (3, 4).
      {2.75f, 3.25f, (h(2, 3) - h(3, 3)) * 0.25 + h(3, 3) + (h(3, 4) - h(3, 3)) * 0.25},
      {5, 9, h(5, 9)},  // a grid point is the stored height
      // on the diagonal both triangles give the mean of its ends
      {7.5f, 2.5f, (h(7, 2) + h(8, 3)) / 2},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(map.Interpolate(c.x, c.y), c.expected, 1e-4) << c.x << "," << c.y;
  // On a grid point the fractions are zero, so the result must equal the stored height exactly,
  // not just within the tolerance above.
  EXPECT_EQ(map.Interpolate(5, 9), Irregular(5, 9));
}

TEST(CustomRandomHDS, SetSizeSetsTheRenderersTileSizeAndTilesPerTexture) {
  struct Case {
    int size, tileSize;
    float tilesPerTexture;
  };
  // The last column is the whole number of tiles across the map: 128 / 32 = 4, while 9 / 8 gives 1
  // and 3 / 8 gives 0. From size 64 on, the tile size stays at 32 in these cases.
  const Case cases[] = {
      {16, 8, 2},   {32, 16, 2},  {64, 32, 2},
      {128, 32, 4}, {256, 32, 8}, {9, 8, 1},  // log(8) / log(2) counts as 3 once rounded to single
      {3, 8, 0},                              // asks for 2; the renderer's minimum of 8 decides
  };
  for (const Case& c : cases) {
    TestRenderer r;
    TestMap map;
    // The renderer is attached first because SetSize is what writes the tile size and tiles per
    // texture to it.
    map.SetTerrainRenderer(&r.renderer);
    map.SetSize(c.size);
    EXPECT_EQ(r.renderer.TileSize(), c.tileSize) << c.size;
    EXPECT_EQ(r.renderer.TilesPerTexture(), c.tilesPerTexture) << c.size;
    // A map of n cells has n + 1 points along each side, and the pool limit is two entries per
    // cell, 32768 for size 128.
    EXPECT_EQ(map.HeightMap().Width(), c.size + 1);
    EXPECT_EQ(map.NormalMap().Height(), c.size + 1);
    EXPECT_EQ(map.MaxPoolSize(), 2 * c.size * c.size);
  }
}

TEST(CustomRandomHDS, SetSizeRefusesMapsItCannotTileAndKeepsTheOldMap) {
  TestMap map;
  map.SetSize(16);
  for (int bad : {1, 0, -4, 16385}) {
    try {
      map.SetSize(bad);
      FAIL() << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(bad)), std::string::npos) << e.what();
    }
    // A refused size must be caught before anything is resized: the size is still 16 and the map
    // still has its 17 points.
    EXPECT_EQ(map.Size(), 16);
    EXPECT_EQ(map.HeightMap().Width(), 17);
  }
}

TEST(CustomRandomHDS, ScaleNeedsARenderer) {
  TestMap map;
  try {
    map.Scale();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No TerrainRenderer defined");
  }
  TestRenderer r;
  r.renderer.SetScale({2, 3, 4});
  map.SetTerrainRenderer(&r.renderer);
  // The map has no scale of its own to give here; the value set on the renderer earlier is read
  // through it.
  EXPECT_EQ(map.Scale().z, 4);
}

// Standalone, a map without a renderer reads back what it would have set on one; a renderer
// set later is read instead.
TEST(CustomRandomHDS, AStandaloneMapReadsWhatItWouldSetOnARenderer) {
  for (const int32_t size : {2, 5, 16, 33, 128}) {
    SCOPED_TRACE(size);
    TestRenderer r;
    // Both are slaves, so attaching the renderer does not register either map as its height
    // source.
    TestMap onRenderer(nullptr, AsSlave), alone(nullptr, AsSlave);
    onRenderer.SetTerrainRenderer(&r.renderer);
    onRenderer.SetSize(size);
    alone.SetStandalone(true);
    // Standalone without a size answers 0, whereas a map that is neither standalone nor attached
    // throws, as checked at the end.
    EXPECT_EQ(alone.RendererTileSize(), 0) << "no size yet";
    alone.SetSize(size);
    EXPECT_EQ(alone.RendererTileSize(), r.renderer.TileSize());
    const Coordinates3f s = alone.Scale();
    EXPECT_EQ((std::vector<float>{s.x, s.y, s.z}), (std::vector<float>{1, 1, 1}));
    r.renderer.SetScale({2, 3, 4});
    // The tile size is changed behind the map's back. At size 128 its own answer was 32, so
    // reading 8 shows that the renderer is asked; at size 16 both would be 8.
    r.renderer.SetTileSize(8);
    alone.SetTerrainRenderer(&r.renderer);
    EXPECT_EQ(alone.Scale().z, 4);
    EXPECT_EQ(alone.RendererTileSize(), 8);
  }
  TestMap notStandalone;
  EXPECT_THROW(notStandalone.RendererTileSize(), std::runtime_error);
}

TEST(CustomRandomHDS, AMasterRegistersWithItsRendererAndASlaveOnlyKeepsIt) {
  TestRenderer r;
  {
    TestMap slave(nullptr, AsSlave);
    slave.SetSize(128);
    slave.SetCyclic(false);
    slave.SetTerrainRenderer(&r.renderer);
    EXPECT_EQ(slave.TerrainRenderer(), &r.renderer);
    EXPECT_EQ(r.renderer.HeightDataSource(), nullptr);
    EXPECT_FALSE(r.renderer.OnGetTerrainBounds());
    // The bounds callback follows Cyclic, in slave mode too.
    slave.SetCyclic(false);
    // Cyclic was already false before the call above, so SetCyclic has to install the callback
    // even when the value does not change; attaching the renderer had not done it for a slave.
    ASSERT_TRUE(r.renderer.OnGetTerrainBounds());
    float l, t, rr, b;
    r.renderer.OnGetTerrainBounds()(l, t, rr, b);
    // The order is left, top, right, bottom, with top as the larger y.
    EXPECT_EQ((std::vector<float>{l, t, rr, b}), (std::vector<float>{0, 128, 128, 0}));
    slave.SetCyclic(true);
    EXPECT_FALSE(r.renderer.OnGetTerrainBounds());
    // Puts the callback back, so that the slave's destructor at the end of the block has one to
    // remove.
    slave.SetCyclic(false);
  }
  // A bounded map takes its callback with it when it goes.
  EXPECT_FALSE(r.renderer.OnGetTerrainBounds());

  TestMap master;
  master.SetSize(64);
  master.SetTerrainRenderer(&r.renderer);
  EXPECT_EQ(r.renderer.HeightDataSource(), &master);
  // The master is still cyclic by default, so here the callback comes from attaching the renderer
  // and not from SetCyclic.
  EXPECT_TRUE(r.renderer.OnGetTerrainBounds());  // whatever Cyclic is
}

TEST(CustomRandomHDS, ARendererThatGoesFirstIsForgotten) {
  auto r = std::make_unique<TestRenderer>();
  TestMap map(nullptr, AsSlave);
  map.SetTerrainRenderer(&r->renderer);
  map.SetSize(64);
  // The map keeps a plain pointer to the renderer. Unless it is cleared now, the SetSize below and
  // the map's destructor would use a dead object.
  r.reset();
  EXPECT_EQ(map.TerrainRenderer(), nullptr);
  map.SetSize(128);  // no renderer to update, and the destructor releases nothing
}

// A tiled landscape stand-in that records the areas marked dirty.
class RecordingOwner : public HeightDataSource {
public:
  std::vector<Rect> dirty;
  void MarkDirty(const Rect& area) override { dirty.push_back(area); }
};

TEST(CustomRandomHDS, ADestroyedSlaveMarksItsLandTileDirtyInItsOwner) {
  RecordingOwner owner;
  {
    TestMap tile(&owner, AsSlave);
    tile.SetSize(128);
    // Tile (-1, 2) of 128 cells starts at (-128, 256). The rectangle includes its last cell, so it
    // ends at -128 + 127 = -1 and 256 + 127 = 383.
    tile.SetLandTileInfo({-1, 2, hdsReady});
  }
  ASSERT_EQ(owner.dirty.size(), 1u);
  const HeightDataSource::Rect a = owner.dirty[0];
  EXPECT_EQ((std::vector<int>{a.left, a.top, a.right, a.bottom}),
            (std::vector<int>{-128, 256, -1, 383}));
  { TestMap master(&owner); }  // a master tells nobody
  EXPECT_EQ(owner.dirty.size(), 1u);
}

// Serving tiles: a slave of 128 cells behind a renderer of tile size 32.
class ServingTest : public ::testing::Test {
protected:
  void SetUp() override {
    map_.SetName("Land_p1n2_");
    map_.SetTerrainRenderer(&r_.renderer);
    map_.SetSize(128);
    map_.Fill(Irregular);
    // The heights themselves lie between -50.25 and 159.75, so a tile that reports -700 and 900
    // takes its limits from the map's range and not from its samples.
    map_.SetRange(-700, 900);
  }
  // Declared before the map, so that the map is destroyed first, while its renderer still exists.
  TestRenderer r_;
  TestMap map_{nullptr, AsSlave};
};

TEST_F(ServingTest, ATileIsCutFromTheWrappedOriginWithItsTileMaterial) {
  // The origin wraps to (96, 32), and 33 samples span 32 cells plus the shared edge, so the last
  // column read is 128, the map's border. The material's suffix is the tile's column and row, 96 /
  // 32 = 3 and 32 / 32 = 1.
  HeightData* tile = map_.GetData(-32, 160, 33, hdtSmallInt);
  ASSERT_EQ(tile->DataState(), hdsReady);
  EXPECT_EQ(tile->MaterialName(), "Land_p1n2_31");  // x0 = 96, y0 = 32
  EXPECT_EQ(tile->TextureCoordinatesMode(), tcmLocal);
  // Four tiles of 32 cells share the map's one texture across its 128 cells.
  EXPECT_EQ(tile->TextureCoordinatesScale().s, 4);
  EXPECT_EQ(tile->TextureCoordinatesScale().t, 4);
  EXPECT_EQ(tile->HeightMax(), 900);
  EXPECT_EQ(tile->HeightMin(), -700);
  for (int r = 0; r < 33; ++r)
    for (int c = 0; c < 33; ++c)
      ASSERT_EQ(tile->SmallIntHeight(c, r), int16_t(std::lrint(Irregular(96 + c, 32 + r))))
          << r << "," << c;
}

TEST_F(ServingTest, HeightsRoundToNearestWithTiesToEven) {
  // Rounding halves upwards would serve 3 for 2.5 and 1001 for 1000.5; the tie goes to the even
  // neighbour in both cases.
  const float heights[] = {2.5f, 3.5f, -2.5f, -0.5f, 1.4999f, 1000.5f};
  const int16_t served[] = {2, 4, -2, 0, 1, 1000};
  for (int i = 0; i < 6; ++i)
    map_.HeightMap()[i][0] = heights[i];
  HeightData* tile = map_.GetData(0, 0, 33, hdtSmallInt);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(tile->SmallIntHeight(i, 0), served[i]) << heights[i];
}

// The panel's most extreme islands reach beyond 16 bits: their peaks stay peaks.
TEST_F(ServingTest, HeightsBeyondSixteenBitsAreHeldAtTheLimitNotWrapped) {
  // The values straddle the edge: 32767.4 still rounds to a 16-bit value, 32768 is the first to be
  // held back. Wrapping would turn 82000 into 82000 - 65536 = 16464, a much lower hill.
  const float heights[] = {32767.4f, 32768.0f, 82000.0f, 1e30f, -32768.0f, -32769.0f, -82000.0f};
  const int16_t served[] = {32767, 32767, 32767, 32767, -32768, -32768, -32768};
  for (int i = 0; i < 7; ++i)
    map_.HeightMap()[i][0] = heights[i];
  // The reported range has to be limited in the same way, since it would not fit into 16 bits
  // either.
  map_.SetRange(-82000, 82000);
  HeightData* tile = map_.GetData(0, 0, 33, hdtSmallInt);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(tile->SmallIntHeight(i, 0), served[i]) << heights[i];
  EXPECT_EQ(tile->HeightMax(), 32767);
  EXPECT_EQ(tile->HeightMin(), -32768);
}

TEST_F(ServingTest, WithoutLandCoverEveryTileUsesTheSharedMaterial) {
  map_.SetLandCover(false);
  map_.SetMaterialName("DefaultTexture");
  map_.SetTextureScale(3);
  HeightData* tile = map_.GetData(64, 32, 33, hdtSmallInt);
  EXPECT_EQ(tile->MaterialName(), "DefaultTexture");
  EXPECT_EQ(tile->TextureCoordinatesMode(), tcmLocal);
  // The scale is the map's own TextureScale here, not the 4 tiles per texture that land cover
  // uses.
  EXPECT_EQ(tile->TextureCoordinatesScale().s, 3);
}

TEST_F(ServingTest, AnotherSampleTypeIsConvertedAfterTheTileIsReady) {
  HeightData* tile = map_.GetData(0, 0, 33, hdtSingle);
  ASSERT_EQ(tile->DataState(), hdsReady);
  EXPECT_EQ(tile->DataType(), hdtSingle);
  // The single values come from the rounded 16-bit samples, so the fraction is gone: the height at
  // (5, 7) is -2.25 and -2 is served.
  EXPECT_EQ(tile->SingleHeight(5, 7), float(std::lrint(Irregular(5, 7))));
}

// The refusal shows in the tile's state: GetData still returns a tile that can be asked, and does
// not throw.
TEST_F(ServingTest, ATileReachingPastTheMapHasNoData) {
  // From x0 = 112 a 33-sample tile would read up to column 144 of a 128-cell map.
  EXPECT_EQ(map_.GetData(112, 0, 33, hdtSmallInt)->DataState(), hdsNone);
  TestMap empty;  // no map at all
  EXPECT_EQ(empty.GetData(0, 0, 33, hdtSmallInt)->DataState(), hdsNone);
}

}  // namespace
}  // namespace nesoria
