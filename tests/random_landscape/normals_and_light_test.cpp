// Tests of normals and the light map: slopes, light direction, smoothing and shadows.
#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "random_landscape/fractal_hds.h"
#include "tests/random_landscape/test_map.h"
#include "tests/support/vector_expect.h"

namespace nesoria {
namespace {

// A map of `cells` cells with heights f(x, y), served by a renderer of scale `scale`.
class LitMap : public ::testing::Test {
protected:
  // Sizes the map before filling it, because Fill walks points 0 to Size() inclusive, so 8 cells
  // have 9 points a side. Smoothing is switched off to let tests see raw light values. Normals are
  // not built here, so after each Make they must be computed anew.
  void Make(int cells, const std::function<float(int, int)>& f, Vector3f scale = {1, 1, 1}) {
    r_.renderer.SetScale(scale);
    map_.SetTerrainRenderer(&r_.renderer);
    map_.SetSize(cells);
    map_.Fill(f);
    map_.SetLightSmoothing(false);
  }
  float Light(int x, int y) const { return map_.LightMap()[x][y]; }

  // Declared before map_ so that it is destroyed after it: the map holds a pointer to this
  // renderer.
  TestRenderer r_;
  TestMap map_{nullptr, AsSlave};
};

TEST_F(LitMap, AFlatMapHasUprightUnitNormalsAtAnyScale) {
  for (Vector3f scale : {Vector3f{1, 1, 1}, Vector3f{2, 3, 0.5f}, Vector3f{0.25f, 7, 4}}) {
    Make(
        8, [](int, int) { return 321.0f; }, scale);
    map_.BuildNormals();
    for (int x = 0; x <= 8; ++x)
      for (int y = 0; y <= 8; ++y) {
        const Vector4f n = map_.NormalMap()[x][y];
        ASSERT_TRUE(VectorsNear(n, {0, 1, 0, 0}, 1e-6f)) << ToString(n) << " at " << x << "," << y;
      }
  }
  EXPECT_EQ(map_.Task(), "Normal computation");
}

TEST_F(LitMap, APlaneHasUnitNormalsLeaningDownhill) {
  // h = 64 x + 32 y internal units: slopes 0.5 and 0.25 per cell along x and y at scale 1.
  Make(16, [](int x, int y) { return 64.0f * x + 32.0f * y; });
  // A plane does not join up at opposite edges (along x it climbs from 0 to 1024), so wrapping
  // round would bend the normals there.
  map_.SetCyclic(false);
  map_.BuildNormals();
  const Vector3f expected = Normalize({-0.5f, 1, -0.25f});
  for (int x = 1; x < 16; ++x)
    for (int y = 1; y < 16; ++y)
      ASSERT_TRUE(VectorsNear(XYZ(map_.NormalMap()[x][y]), expected, 1e-5f)) << x << "," << y;
  // A ridge is shorter than 1: the faces around it disagree.
  Make(16, [](int x, int) { return x == 8 ? 128.0f : 0.0f; });
  map_.BuildNormals();
  // 128 internal units are one unit of height, so the faces beside the ridge lean 45 degrees in
  // opposite directions. Their sideways parts cancel in an even mean, leaving a length near 0.71;
  // a renormalised result would be 1 and fail.
  EXPECT_LT(Length(XYZ(map_.NormalMap()[8][4])), 0.9f);
}

TEST_F(LitMap, OverheadLightFillsAFlatMapWithOneAndHorizontalLightWithZero) {
  Make(8, [](int, int) { return 10.0f; });
  map_.SetTextureScale(2);
  map_.BuildNormals();
  map_.SetLightDirection({0, -1, 0, 0});
  map_.BuildLightMap();
  // 9 map points a side times 2 texels each.
  ASSERT_EQ(map_.LightMap().Width(), 18);
  for (int x = 0; x < 18; ++x)
    for (int y = 0; y < 18; ++y)
      ASSERT_EQ(Light(x, y), 1.0f);
  // Light along the ground is perpendicular to the upright normal, so their product is 0.
  map_.SetLightDirection({1, 0, 0, 0});
  map_.BuildLightMap();
  for (int x = 0; x < 18; ++x)
    for (int y = 0; y < 18; ++y)
      ASSERT_EQ(Light(x, y), 0.0f);
  EXPECT_EQ(map_.Task(), "Light-map computation");
}

TEST_F(LitMap, ASlopeFacingAwayIsAsBrightAsItsMirrorImage) {
  map_.SetLightDirection({1, 0, 0, 0});  // travelling along +x
  Make(16, [](int x, int) { return 40.0f * x; });
  map_.BuildNormals();
  map_.BuildLightMap();
  const float facingAway = Light(5, 5);
  Make(16, [](int x, int) { return -40.0f * x; });
  map_.BuildNormals();
  map_.BuildLightMap();
  // The slope is 40 / 128 = 0.3125 per cell, which gives a brightness of about 0.298. The bound
  // keeps the equality below from passing with two dark maps.
  EXPECT_GT(facingAway, 0.2f);
  EXPECT_EQ(Light(5, 5), facingAway);
}

TEST_F(LitMap, EachMapPointLightsItsBlockOfTexels) {
  Make(8, [](int x, int y) { return float((x * 13 + y * 7) % 5) * 30; });
  map_.SetTextureScale(3);
  map_.SetLightDirection({-1, -2, 0.5f, 0});
  map_.BuildNormals();
  map_.BuildLightMap();
  for (int x = 0; x < 27; ++x)
    for (int y = 0; y < 27; ++y)
      ASSERT_EQ(Light(x, y), Light(x / 3 * 3, y / 3 * 3)) << x << "," << y;
}

TEST_F(LitMap, SmoothingDoesNothingAtOneTexelPerCell) {
  Make(16, [](int x, int y) { return float((x * 13 + y * 7) % 5) * 30; });
  map_.BuildNormals();
  map_.BuildLightMap();
  // A copy, because the next BuildLightMap rewrites the map's own.
  const MapOfSingle unsmoothed = map_.LightMap();
  map_.SetLightSmoothing(true);
  map_.BuildLightMap();
  for (int x = 0; x <= 16; ++x)
    for (int y = 0; y <= 16; ++y)
      ASSERT_EQ(Light(x, y), unsmoothed[x][y]);
}

// The smoothing filter as its rules read: in place, rows outer, all nine taps in table order.
void PlainSmoothing(MapOfSingle& m, int t) {
  const int h = m.Width() - 1;
  // A scale of t gives t - 1 passes, hence none at scale 1. The outermost rows and columns are
  // read but not written.
  for (int pass = 1; pass < t; ++pass)
    for (int y = 1; y <= h - 1; ++y)
      for (int x = 1; x <= h - 1; ++x) {
        // The sum is rounded to single precision after each tap; keeping it in double would change
        // the last bits and break the exact comparison.
        float s = 0;
        for (int k = 0; k < 9; ++k)
          s = float(s + double(m[x + NeighX[k]][y + NeighY[k]]) * NeighW[k]);
        m[x][y] = float(s / 8.82845424975251);
      }
}

TEST_F(LitMap, SmoothingMatchesItsRulesBitForBit) {
  MapOfSingle z;
  z.SetLength(33, 33);
  PrimerIsland(-10, 12, z);
  float lo, hi;
  FractalMiddlePointHDS(5, 8080, 30, 0.6f, true, z, lo, hi);
  Make(32, [&](int x, int y) { return z[x][y]; });
  map_.SetTextureScale(3);  // two passes
  map_.SetLightDirection({-0.866f, -0.5f, -0.866f, 0});
  map_.BuildNormals();
  map_.BuildLightMap();
  // Make left smoothing off, so this is the raw light map that the plain filter starts from.
  MapOfSingle expected = map_.LightMap();
  PlainSmoothing(expected, 3);
  map_.SetLightSmoothing(true);
  map_.BuildLightMap();
  for (int x = 0; x < 99; ++x)
    for (int y = 0; y < 99; ++y)
      ASSERT_EQ(Light(x, y), expected[x][y]) << x << "," << y;
  EXPECT_EQ(map_.Task(), "Light-map smoothing");
}

TEST_F(LitMap, AWallCastsItsShadowAcrossTheEdgeOfACyclicMap) {
  // A wall 200 units high along column 2 of flat ground; the light travels along -x, low, so
  // rays from the ground run towards +x and rise 12.8 units per cell: points within about
  // 15 cells west of the wall, counted across the map's edge, lie in its shadow.
  const auto wall = [](int x, int) { return x == 2 ? 200.0f : 0.0f; };
  const Vector4f light = {-1, -0.1f, 0, 0};
  for (const bool cyclic : {true, false}) {
    Make(64, wall);
    map_.SetCyclic(cyclic);
    map_.SetTextureScale(2);
    map_.SetLightDirection(light);
    map_.SetShadows(true);
    map_.BuildNormals();
    map_.BuildLightMap();
    EXPECT_EQ(map_.Task(), "Shadow casting");
    // Across the edge the wall stands at x = 66. From x 60 the ray has risen only 6 x 12.8 = 77
    // units there and is blocked; from x 40 it has risen 26 x 12.8 = 333 and clears the 200.
    for (int y = 0; y < 130; ++y) {
      EXPECT_GT(Light(2 * 40, y), 0) << "x 40 is far from the wall";
      if (cyclic)
        ASSERT_EQ(Light(2 * 60 + 1, y), 0) << "x 60, behind the wall across the edge";
      else
        ASSERT_GT(Light(2 * 60 + 1, y), 0) << "x 60: a bounded map ends at its edge";
    }
  }
}

TEST_F(LitMap, LightingOffGivesFullLightEverywhere) {
  Make(8, [](int x, int) { return x * 50.0f; });
  map_.SetTextureScale(2);
  // No normals are built first: filling with full light does not need them, and the sloping ground
  // must not show in the result.
  map_.ClearLightMap();
  ASSERT_EQ(map_.LightMap().Width(), 18);
  for (int x = 0; x < 18; ++x)
    for (int y = 0; y < 18; ++y)
      ASSERT_EQ(Light(x, y), 1.0f);
}

TEST_F(LitMap, TheLightMapNeedsNormalsAndATextureScale) {
  Make(8, [](int, int) { return 0.0f; });
  map_.NormalMap().Clear();
  EXPECT_THROW(map_.BuildLightMap(), std::logic_error);
  map_.BuildNormals();
  // Normals exist by now, so only the scale can be at fault.
  map_.SetTextureScale(0);
  EXPECT_THROW(map_.BuildLightMap(), std::invalid_argument);
  EXPECT_THROW(map_.ClearLightMap(), std::invalid_argument);
}

}  // namespace
}  // namespace nesoria
