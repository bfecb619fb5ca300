// Tests of the sea surface: which tiles get it, its alpha, its fan, its height and waves.
#include "random_landscape/sea_surface.h"

#include <cmath>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

// A ready 33 x 33 tile at (x, y) whose samples are all `h`, with sample (0, 0) at `corner`.
std::unique_ptr<HeightData> Tile(int16_t h, int16_t corner, int32_t x = 64, int32_t y = 32) {
  auto tile = std::make_unique<HeightData>(nullptr, x, y, 33, hdtSmallInt);
  tile->Allocate(hdtSmallInt);
  std::fill_n(tile->SmallIntData(), 33 * 33, h);
  tile->SmallIntRaster()[0][0] = corner;
  tile->SetDataState(hdsReady);
  return tile;
}

TEST(SeaSurface, TilesWhollyAboveTheSeaAreSkipped) {
  struct Case {
    int16_t min;
    bool covered;
  };
  for (Case c : {Case{-5, true}, Case{0, true} /* equal to the sea level */, Case{1, false}}) {
    // The other samples lie at 500, so a single one at or below the level is enough to need the
    // sea.
    auto tile = Tile(500, c.min);
    EXPECT_EQ(SeaCoversTile(*tile, 0), c.covered) << c.min;
  }
  HeightData none(nullptr, 0, 0, 33, hdtSmallInt);
  none.SetDataState(hdsNone);
  EXPECT_TRUE(SeaCoversTile(none, 0));
}

TEST(SeaSurface, AlphaGrowsWithDepthBetweenHalfAndOne) {
  const SeaSettings sea{0, 1280, 2, 20};  // transparency 10 property units
  struct Case {
    int16_t height;
    float alpha;
  };
  for (Case c : {Case{100, 0.5f}, Case{0, 0.5f}, Case{-640, 0.5f}, Case{-960, 0.75f},
                 Case{-1280, 1.0f}, Case{-5000, 1.0f}}) {
    // Alpha is depth / transparency held between 0.5 and 1: 960 / 1280 gives 0.75, while 640 /
    // 1280 only just reaches the lower bound.
    auto tile = Tile(c.height, c.height);
    EXPECT_FLOAT_EQ(SeaDepthAlpha(*tile, 3, 3, sea), c.alpha) << c.height;
  }
  HeightData none(nullptr, 0, 0, 33, hdtSmallInt);
  none.SetDataState(hdsNone);
  EXPECT_EQ(SeaDepthAlpha(none, 0, 0, sea), 1.0f);  // no data: opaque, samples untouched
}

TEST(SeaSurface, ZeroTransparencyIsOpaqueBelowAndHalfAtOrAboveTheSea) {
  // With a transparency of 0 there is no depth ratio to take, so only the side of the sea level
  // decides.
  const SeaSettings sea{0, 0, 2, 20};
  EXPECT_EQ(SeaDepthAlpha(*Tile(-1, -1), 0, 0, sea), 1.0f);
  EXPECT_EQ(SeaDepthAlpha(*Tile(0, 0), 0, 0, sea), 0.5f);
  EXPECT_EQ(SeaDepthAlpha(*Tile(3, 3), 0, 0, sea), 0.5f);
}

TEST(SeaSurface, FanVisitsCentreThenTheRimClosingOnTheFirstCorner) {
  // Ten points make eight triangles; without the repeated corner the one between (0, 16) and (0,
  // 0) would be missing.
  const auto fan = SeaFanPoints(32);
  const std::array<std::array<int32_t, 2>, 10> expected = {
      {{16, 16}, {0, 0}, {16, 0}, {32, 0}, {32, 16}, {32, 32}, {16, 32}, {0, 32}, {0, 16}, {0, 0}}};
  EXPECT_EQ(fan, expected);
}

TEST(SeaSurface, VerticesStandAboveTheirSamplesInTheTerrainFrame) {
  auto tile = Tile(-2000, -2000);
  const SeaSettings sea{64, 1280, 0.25f, 20};
  const SeaVertex v = StaticSeaVertex(*tile, 32, 0, 0.5f, sea);
  // The drawing frame is shifted by minus half a tile: + 16 puts the vertex on the sample.
  EXPECT_EQ(v.position.x, 64 + 32 + 16);
  EXPECT_EQ(v.position.y, 32 + 0 + 16);
  // The sea level, not the sample's -2000.
  EXPECT_EQ(v.position.z, 64);
  EXPECT_FLOAT_EQ(v.texCoord.s, 0.01f * 112);
  EXPECT_FLOAT_EQ(v.texCoord.t, 0.01f * 48 + 0.5f);
  EXPECT_FLOAT_EQ(v.colour.x, 0.75f * (1 - 0.1f));  // deep water: alpha 1
  EXPECT_EQ(v.colour.z, 1.0f);
  EXPECT_EQ(v.colour.w, 1.0f);
}

TEST(SeaSurface, WavesSwingTheSurfaceByTheWaveAmplitude) {
  auto tile = Tile(-2000, -2000);
  const SeaSettings sea{0, 1280, 0.25f, 20};
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 200; ++i) {
    const SeaVertex v = DynamicSeaVertex(*tile, 0, 0, i * 0.01f, sea);
    lowest = std::min(lowest, v.position.z);
    highest = std::max(highest, v.position.z);
  }
  // The tolerance allows for time steps of 0.01 missing the exact crest.
  EXPECT_NEAR(highest, 0.25f * 128, 0.5f);
  EXPECT_NEAR(lowest, -0.25f * 128, 0.5f);
  const SeaSettings flat{0, 1280, 0, 20};
  const SeaVertex a = DynamicSeaVertex(*tile, 0, 0, 0.1f, flat),
                  b = DynamicSeaVertex(*tile, 0, 0, 0.2f, flat);
  EXPECT_EQ(a.position.z, 0);  // no amplitude: flat, but the texture still moves
  EXPECT_NE(a.texCoord.t, b.texCoord.t);
}

// The far sea takes the near sea's texture coordinates at the camera: they must be the near
// vertices' at every moment (the sea scrolls) and under every render origin, near the start
// and at the world's edge, up to the animated sea's ripple, which the far sea leaves out.
TEST(SeaSurface, TheFarSeasTextureCoordinatesAreTheNearVertices) {
  struct Case {
    bool dynamic;
    uint32_t ms;
    int32_t originX, originY;
  };
  const int32_t edge = 2113929216;  // a multiple of 32, as origins are
  for (Case c : {Case{false, 0, 0, 0}, Case{false, 123456, 0, 0}, Case{true, 123456, 0, 0},
                 Case{true, 987654, 4096, -8192}, Case{false, 4321, 1 << 30, -(1 << 30)},
                 Case{true, 55555, edge - 4096, -edge}, Case{true, 0, -edge, edge - 4096}}) {
    SCOPED_TRACE(testing::Message() << (c.dynamic ? "animated" : "still") << " at " << c.ms
                                    << " ms, origin " << c.originX << ", " << c.originY);
    const SeaSettings sea = SeaAtOrigin({0, 1280, 2, 20}, c.originX, c.originY);
    const float t = c.dynamic ? DynamicSeaTime(c.ms, 0) : StaticSeaTime(c.ms);
    // A tile a little off the origin, as the near field's are.
    const int32_t x0 = c.originX + 64, y0 = c.originY - 96;
    auto tile = Tile(-2000, -2000, x0, y0);
    for (const auto& [rx, ry] : {std::pair{0, 0}, std::pair{16, 32}, std::pair{32, 5}}) {
      const SeaVertex v = c.dynamic ? DynamicSeaVertex(*tile, rx, ry, t, sea)
                                    : StaticSeaVertex(*tile, rx, ry, t, sea);
      const TexPoint far =
          SeaTexCoordsAt(double(x0) + rx, double(y0) + ry, t, c.dynamic, tile->Size() - 1);
      // Modulo 1: the texture repeats.
      const auto apart = [](float a, float b) {
        const double d = double(a) - double(b);
        return std::abs(d - std::round(d));
      };
      const double tolerance = c.dynamic ? 0.0025 : 1e-4;
      EXPECT_LT(apart(v.texCoord.s, far.s), tolerance) << rx << ", " << ry;
      EXPECT_LT(apart(v.texCoord.t, far.t), tolerance) << rx << ", " << ry;
      EXPECT_GE(far.s, 0);  // taken modulo 1, so that the far sea's floats stay small
      EXPECT_LT(far.s, 1);
      EXPECT_GE(far.t, 0);
      EXPECT_LT(far.t, 1);
    }
  }
}

// With the horizon the shallows fade out toward the near field's end: a vertex over shallow
// water (alpha 0.5) keeps its alpha within `from`, is opaque beyond `to`, and takes the colour
// of water as deep as its new alpha says, which is the far sea's at 1.
TEST(SeaSurface, TheNearSeaTurnsOpaqueTowardItsEnd) {
  auto tile = Tile(100, 100);  // above the sea: alpha 0.5
  const SeaSettings sea{0, 1280, 0, 20};
  const SeaVertex shallow = StaticSeaVertex(*tile, 0, 0, 0, sea);  // at (80, 48)
  ASSERT_EQ(shallow.colour.w, 0.5f);
  struct Case {
    float eyeX, from, to, alpha;
  };
  for (Case c : {Case{80, 100, 200, 0.5f}, Case{-70, 100, 200, 0.75f}, Case{-220, 100, 200, 1},
                 Case{-220, 0, 0, 0.5f} /* off */}) {
    SeaVertex v = shallow;
    MakeFarSeaOpaque(v, {c.eyeX, 48, c.from, c.to});
    EXPECT_FLOAT_EQ(v.colour.w, c.alpha) << c.eyeX;
    EXPECT_FLOAT_EQ(v.colour.x, 0.75f * (1 - 0.1f * c.alpha)) << c.eyeX;
  }
}

TEST(SeaSurface, TimeSources) {
  // The milliseconds within the current second: 12345 leaves 345.
  EXPECT_FLOAT_EQ(StaticSeaTime(12345), 0.345f);
  EXPECT_EQ(StaticSeaTime(5000), 0.0f);
  EXPECT_FLOAT_EQ(DynamicSeaTime(25000, 5000), 2.0f);
  // Unsigned subtraction carries over the wrap: 100 - 0xFFFFFF00 is 100 + 256 = 356 ms.
  EXPECT_FLOAT_EQ(DynamicSeaTime(100, 0xFFFFFF00u), 356 / 10000.0f);  // across the wrap
}

}  // namespace
}  // namespace nesoria
