// Tests of the fractal landscape: the middle-point subdivision's draws, and its map's size.
#include "random_landscape/fractal_hds.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "random_landscape/random_generator.h"
#include "tests/random_landscape/test_map.h"

namespace nesoria {
namespace {

// A map of n cells has n + 1 points a side, both edges included. PrimerNull leaves each point at
// Empty, the mark the subdivision reads as "not yet set".
MapOfSingle EmptyMap(int cells) {
  MapOfSingle z;
  z.SetLength(cells + 1, cells + 1);
  PrimerNull(z);
  return z;
}

// The generator state after `draws` draws from `seed` (and the 50 thrown away).
uint32_t StateAfter(int32_t seed, int draws) {
  // Comparing states counts draws: a pass that drew once too often or too seldom ends in another
  // state, even if its heights look plausible.
  InitializeRandomGenerator(seed);
  for (int i = 0; i < draws; ++i)
    Random();
  return RandomState();
}

// Gives the raw draws a test needs to work out heights by hand. FractalMiddlePointHDS seeds the
// generator again itself, so drawing here first does not shift its sequence.
std::vector<double> Draws(int32_t seed, int n) {
  InitializeRandomGenerator(seed);
  std::vector<double> r(n);
  for (double& v : r)
    v = Random();
  return r;
}

// Adds in single precision from left to right. Float addition is not associative, so each list
// must keep the order in which the subdivision adds its neighbours, or the exact comparisons could
// fail in the last bit.
float Sum(std::initializer_list<float> values) {
  float s = 0;
  bool first = true;
  for (float v : values) {
    s = first ? v : s + v;
    first = false;
  }
  return s;
}

TEST(FractalMiddlePoint, BoundedDepthOneDrawsCornersThenCentreThenSidesInLoopOrder) {
  const int32_t seed = 77;
  const std::vector<double> r = Draws(seed, 9);
  MapOfSingle z = EmptyMap(2);
  float minZ, maxZ;
  FractalMiddlePointHDS(1, seed, 10, 0.5f, false, z, minZ, maxZ);
  EXPECT_EQ(RandomState(), StateAfter(seed, 9));

  // Amplitude 10 is 10 * 128 = 1280 internal units, and roughness 0.5 brings the first level to
  // 640. A corner draw of 0.75 gives 0.75 * 1280 * 2 - 1280 = 640.
  const float dz0 = 1280, dz = dz0 * 0.5f;
  const float c00 = float(r[0] * dz0 * 2 - dz0), c02 = float(r[1] * dz0 * 2 - dz0),
              c20 = float(r[2] * dz0 * 2 - dz0), c22 = float(r[3] * dz0 * 2 - dz0);
  EXPECT_EQ(z[0][0], c00);
  EXPECT_EQ(z[0][2], c02);
  EXPECT_EQ(z[2][0], c20);
  EXPECT_EQ(z[2][2], c22);
  const float centre = Sum({c00, c02, c20, c22}) * 0.25f;
  // The centre is displaced 1.4 times as far as the sides, here by 896 units for a draw of 1.
  const float z11 = float(((r[4] * dz) * 2 - dz) * 1.4 + centre);
  EXPECT_EQ(z[1][1], z11);
  // Sides average their neighbours inside the map, in the order below, above, left, right.
  const float side10 = Sum({z11, c00, c20}) / 3, side01 = Sum({c00, c02, z11}) / 3,
              side12 = Sum({z11, c02, c22}) / 3, side21 = Sum({c20, c22, z11}) / 3;
  // The sides add the average before subtracting dz, unlike the centre, and round to float once at
  // the end. Regrouping the terms could change the last bit.
  const auto displaced = [&](double rr, float avg) { return float((rr * dz) * 2 + avg - dz); };
  EXPECT_EQ(z[1][0], displaced(r[5], side10));
  EXPECT_EQ(z[0][1], displaced(r[6], side01));
  EXPECT_EQ(z[1][2], displaced(r[7], side12));
  EXPECT_EQ(z[2][1], displaced(r[8], side21));
  // The range comes from the averages alone.
  EXPECT_EQ(minZ, std::min({centre, side10, side01, side12, side21}));
  EXPECT_EQ(maxZ, std::max({centre, side10, side01, side12, side21}));
}

// The corners are set to 0 without a draw, which leaves the centre, (1, 0) and (0, 1); the two
// opposite sides are copies.
TEST(FractalMiddlePoint, WrapAroundDepthOneDrawsThreeTimesAndCopiesTheEdges) {
  const int32_t seed = -5;
  const std::vector<double> r = Draws(seed, 3);
  MapOfSingle z = EmptyMap(2);
  float minZ, maxZ;
  FractalMiddlePointHDS(1, seed, 10, 0.5f, true, z, minZ, maxZ);
  EXPECT_EQ(RandomState(), StateAfter(seed, 3));
  const float dz = 640;
  for (auto [x, y] : {std::pair{0, 0}, {0, 2}, {2, 0}, {2, 2}})
    EXPECT_EQ(z[x][y], 0) << x << "," << y;
  const float z11 = float(((r[0] * dz) * 2 - dz) * 1.4 + 0);
  EXPECT_EQ(z[1][1], z11);
  // The divisor is 3 even on a wrap-around map: the neighbours are the centre and two zero
  // corners, and the one beyond the edge is not counted.
  EXPECT_EQ(z[1][0], float((r[1] * dz) * 2 + z11 / 3 - dz));
  EXPECT_EQ(z[0][1], float((r[2] * dz) * 2 + z11 / 3 - dz));
  EXPECT_EQ(z[2][1], z[0][1]);
  EXPECT_EQ(z[1][2], z[1][0]);
}

TEST(FractalMiddlePoint, WrapAroundMapsRepeatAtTheirEdges) {
  MapOfSingle z = EmptyMap(32);
  float minZ, maxZ;
  FractalMiddlePointHDS(5, 1234, 30, 0.6f, true, z, minZ, maxZ);
  EXPECT_EQ(z[0][0], 0);
  for (int i = 0; i <= 32; ++i) {
    EXPECT_EQ(z[32][i], z[0][i]) << i;
    EXPECT_EQ(z[i][32], z[i][0]) << i;
  }
  EXPECT_LT(minZ, maxZ);
}

// The primer's heights are also times 128: the summit is 10 * 128 = 1280 and the border -0.5 * 128
// = -64. A bounded map still makes its four corner draws, but corners already set keep their
// height.
TEST(FractalMiddlePoint, TheIslandPrimerIsKeptAndOnlyUnsetPointsDraw) {
  for (const bool cyclic : {true, false}) {
    MapOfSingle z;
    z.SetLength(129, 129);
    PrimerIsland(-0.5f, 10, z);
    EXPECT_EQ(z[64][64], 1280);
    float minZ, maxZ;
    FractalMiddlePointHDS(7, 99, 40, 0.5f, cyclic, z, minZ, maxZ);
    EXPECT_EQ(z[64][64], 1280);
    for (int i = 0; i <= 128; ++i)
      for (auto [x, y] : {std::pair{i, 0}, {0, i}, {128, i}, {i, 128}})
        ASSERT_EQ(z[x][y], -64) << x << "," << y;
    // 129^2 points less the border (512) and the summit: one draw each, plus the four
    // corner draws of a bounded map.
    EXPECT_EQ(RandomState(), StateAfter(99, 129 * 129 - 513 + (cyclic ? 0 : 4)));
    for (int x = 0; x <= 128; ++x)
      for (int y = 0; y <= 128; ++y)
        ASSERT_NE(z[x][y], Empty) << x << "," << y;
  }
}

TEST(FractalMiddlePoint, TheSameInputsGiveTheSameMapAndAnotherSeedAnother) {
  const auto generate = [](int32_t seed) {
    MapOfSingle z;
    z.SetLength(65, 65);
    PrimerIsland(-10, 12, z);
    float minZ, maxZ;
    FractalMiddlePointHDS(6, seed, 25, 0.55f, true, z, minZ, maxZ);
    std::vector<float> all;
    for (int x = 0; x <= 64; ++x)
      all.insert(all.end(), z[x], z[x] + 65);
    all.push_back(minZ);
    all.push_back(maxZ);
    return all;
  };
  // The second run starts from whatever state the first left in the shared generator, so equality
  // also shows that the seed alone decides the map.
  EXPECT_EQ(generate(4242), generate(4242));
  EXPECT_NE(generate(4242), generate(4243));
}

TEST(FractalMiddlePoint, AMapTooSmallOrNotSquareIsRefused) {
  float minZ, maxZ;
  MapOfSingle small = EmptyMap(4);
  // Depth 3 needs 2^3 = 8 cells a side and this map has 4.
  EXPECT_THROW(FractalMiddlePointHDS(3, 1, 10, 0.5f, true, small, minZ, maxZ),
               std::invalid_argument);
  MapOfSingle oblong;
  oblong.SetLength(9, 5);
  // Depth 2 needs 5 points a side, which 9 by 5 has, so only the unequal sides can cause this
  // refusal.
  EXPECT_THROW(FractalMiddlePointHDS(2, 1, 10, 0.5f, true, oblong, minZ, maxZ),
               std::invalid_argument);
  // A larger map is allowed: the levels stop early and leave points unset.
  MapOfSingle large = EmptyMap(4);
  // One level halves the spacing from 4 cells to 2, so (2, 2) is set as the centre while (1, 1)
  // would need a second level.
  FractalMiddlePointHDS(1, 1, 10, 0.5f, false, large, minZ, maxZ);
  EXPECT_NE(large[2][2], Empty);
  EXPECT_EQ(large[1][1], Empty);
}

TEST(FractalHDS, ConstructionGivesA16CellMapAndAProvisionalRange) {
  FractalHDS f;
  EXPECT_EQ(f.Depth(), 4);
  EXPECT_EQ(f.Size(), 16);
  EXPECT_EQ(f.HeightMap().Width(), 17);
  EXPECT_EQ(f.Amplitude(), 50);
  // Until a build measures the real range, it is amplitude * 128 = 6400 units, split evenly about
  // 0.
  EXPECT_EQ(f.MinHeight(), -3200);
  EXPECT_EQ(f.MaxHeight(), 3200);
  EXPECT_EQ(f.RangeHeight(), 6400);
  EXPECT_EQ(f.Roughness(), 0.4f);
  EXPECT_TRUE(f.Sea());
  EXPECT_TRUE(f.LandCover());
}

TEST(FractalHDS, DepthSizesTheMapAndTheRenderersTiles) {
  TestRenderer r;
  FractalHDS f(nullptr, AsSlave);
  f.SetTerrainRenderer(&r.renderer);
  f.SetDepth(7);
  EXPECT_EQ(f.HeightMap().Width(), 129);
  EXPECT_EQ(r.renderer.TileSize(), 32);
  EXPECT_EQ(r.renderer.TilesPerTexture(), 4);
  // A refused depth must leave the old one in place.
  for (int bad : {0, -1, 15}) {
    EXPECT_THROW(f.SetDepth(bad), std::invalid_argument) << bad;
    EXPECT_EQ(f.Depth(), 7);
  }
}

TEST(FractalHDS, BuildHeightFieldSetsTheRangeAndTheRenderersScale) {
  FractalHDS f(nullptr, AsSlave);
  f.SetDepth(5);
  PrimerIsland(-10, 5, f.HeightMap());
  try {
    f.BuildHeightField();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No TerrainRenderer defined");
  }
  // The map and the range are computed before the renderer is needed.
  EXPECT_NE(f.HeightMap()[16][8], Empty);
  EXPECT_EQ(f.RangeHeight(), f.MaxHeight() - f.MinHeight());

  TestRenderer r;
  f.SetTerrainRenderer(&r.renderer);
  // Primed again because the first build filled the map before it threw, and points already set
  // are not drawn anew.
  PrimerIsland(-10, 5, f.HeightMap());
  f.BuildHeightField();
  const Vector3f scale = r.renderer.Scale();
  EXPECT_EQ((std::vector<float>{scale.x, scale.y, scale.z}), (std::vector<float>{1, 1, 0.25f}));

  // Standalone, the map keeps the scale itself.
  FractalHDS alone(nullptr, AsSlave);
  // No renderer is attached here, so without this flag BuildHeightField would throw as above.
  alone.SetStandalone(true);
  alone.SetDepth(5);
  PrimerIsland(-10, 5, alone.HeightMap());
  alone.BuildHeightField();
  const Vector3f own = alone.Scale();
  EXPECT_EQ((std::vector<float>{own.x, own.y, own.z}), (std::vector<float>{1, 1, 0.25f}));
}

}  // namespace
}  // namespace nesoria
