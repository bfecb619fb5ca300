// Erosion and sea levelling on small hand-made maps, and the rain and life passes against
// plain restatements of their rules on a whole island (the passes cache standardised
// heights and skip the constraint inside the map; these catch a cache or a bound gone wrong).
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "random_landscape/fractal_hds.h"
#include "tests/random_landscape/test_map.h"

namespace nesoria {
namespace {

std::vector<float> Heights(const CustomRandomHDS& map) {
  std::vector<float> all;
  const MapOfSingle& h = map.HeightMap();
  for (int x = 0; x < h.Width(); ++x)
    all.insert(all.end(), h[x], h[x] + h.Height());
  return all;
}

// A map of `cells` cells at height `level`, with the range -1000 .. 1000: standardised
// heights are (h + 1000) / 2, all above the sea level property 0.
struct SmallMap : TestMap {
  SmallMap(int cells, float level) {
    SetSize(cells);
    Fill([level](int, int) { return level; });
    SetRange(-1000, 1000);
    SetErosionByRain({true, 0.5f, 0.5f});  // 1 internal unit per step
  }
};

TEST(RainErosion, AMapAtOrBelowTheSeaIsLeftAlone) {
  SmallMap map(8, 0);
  map.HeightMap()[3][3] = -20;
  const std::vector<float> before = Heights(map);
  map.DoErosionByRain();
  EXPECT_EQ(Heights(map), before);
  EXPECT_EQ(map.Task(), "Rain erosion simulation");
  EXPECT_EQ(map.TaskProgress(), 100);
}

TEST(RainErosion, FlatGroundAboveTheSeaStaysFlat) {
  SmallMap map(8, 100);
  const std::vector<float> before = Heights(map);
  map.DoErosionByRain();  // every drop rests where it falls and deposits nothing
  EXPECT_EQ(Heights(map), before);
}

TEST(RainErosion, DropsWearTheSlopeTheyRunDown) {
  // Sea everywhere but a step (1, 2) at 50 beside a peak (2, 2) at 100. The drop from the
  // step leaves by the first steepest neighbour, (1, 1), and lowers the step by one unit;
  // the peak's drop then sees the lowered step and leaves by (2, 1).
  SmallMap map(4, -100);
  map.HeightMap()[1][2] = 50;
  map.HeightMap()[2][2] = 100;
  map.DoErosionByRain();
  EXPECT_EQ(map.HeightMap()[1][2], 49);
  EXPECT_EQ(map.HeightMap()[2][2], 99);
  EXPECT_EQ(map.HeightMap()[1][1], -100);  // below the sea: the drop stops there
}

TEST(RainErosion, ADropInTheLastColumnSeesTheFirstColumnAsItsNeighbour) {
  // Column 4 is column 0 for the drops: the only lower points near (4, 2) are in column 1,
  // which its drop reaches only by wrapping (4 + 1 counts as 0 + 1).
  SmallMap map(4, -100);
  for (int y = 0; y <= 4; ++y)
    for (int x : {0, 2, 3, 4})
      map.HeightMap()[x][y] = 300;
  map.HeightMap()[1][2] = 200;
  map.DoErosionByRain();
  EXPECT_LT(map.HeightMap()[4][2], 300);  // it eroded on its way to column 1
}

// The rain pass as its rules read, through StandardisedHeight and GetHeight.
void PlainRain(TestMap& m) {
  const int s = m.Size();
  MapOfSingle& h = m.HeightMap();
  const double erosion = 0.001 * double(m.ErosionByRain().ErosionRate) * m.RangeHeight();
  const double deposit = 0.001 * double(m.ErosionByRain().DepositRate) * m.RangeHeight();
  int minx = 0, miny = 0, next = 0;
  float minz = 0;
  for (int y0 = 0; y0 <= s; ++y0)
    for (int x0 = 0; x0 <= s; ++x0) {
      int x = x0, y = y0, from = -1;
      float z = m.StandardisedHeight(x, y);
      double charge = 0;
      while (h[x][y] > m.InternalSeaLevel()) {
        float mindz = 2147483648.0f;
        for (int j = 0; j < 8; ++j) {
          if (j == from) continue;
          const int x1 = (s + x + NeighX[j]) % s, y1 = (s + y + NeighY[j]) % s;
          const float z1 = m.StandardisedHeight(x1, y1);
          const float dz = float((double(z1) - z) * NeighW[j]);
          if (dz < mindz) minx = x1, miny = y1, minz = z1, mindz = dz, next = j;
        }
        if (m.SeaLevel() >= m.StandardisedHeight(minx, miny)) break;
        if (minz >= z) {
          h[x][y] = float(h[x][y] + std::min(double(minz) - z, deposit * charge));
          break;
        }
        h[x][y] = float(h[x][y] - erosion);
        x = minx, y = miny, z = minz, from = (next + 4) % 8, charge += 1;
      }
    }
}

// The life pass as its rules read.
void PlainLife(TestMap& m) {
  const float r = m.ErosionByLife().Robustness;
  for (int y = 0; y <= m.Size(); ++y)
    for (int x = 0; x <= m.Size(); ++x) {
      float s = m.HeightMap()[x][y] * r, w = r;
      for (int i = 0; i < 8; ++i) {
        s = float(s + double(m.GetHeight(x + NeighX[i], y + NeighY[i])) * NeighW[i]);
        w = w + NeighW[i];
      }
      m.HeightMap()[x][y] = s / w;
    }
}

// A 64-cell island from the fractal generator, copied into two test maps.
class IslandTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    MapOfSingle z;
    z.SetLength(65, 65);
    PrimerIsland(-10, 12, z);
    FractalMiddlePointHDS(6, 31337, 30, 0.6f, true, z, lo_, hi_);
    for (TestMap* m : {&fast_, &plain_}) {
      m->SetSize(64);
      m->Fill([&](int x, int y) { return z[x][y]; });
      m->SetRange(lo_, hi_);
      m->SetCyclic(GetParam());
      m->SetSeaLevel(0.5f);
      m->SetErosionByRain({true, 0.7f, 0.3f});
      m->SetErosionByLife({true, 2.0f});
    }
  }
  float lo_ = 0, hi_ = 0;
  TestMap fast_, plain_;
};

TEST_P(IslandTest, RainMatchesItsRulesBitForBit) {
  const std::vector<float> before = Heights(fast_);
  fast_.DoErosionByRain();
  PlainRain(plain_);
  EXPECT_EQ(Heights(fast_), Heights(plain_));
  EXPECT_NE(Heights(fast_), before);
}

TEST_P(IslandTest, LifeMatchesItsRulesBitForBit) {
  fast_.DoErosionByLife();
  PlainLife(plain_);
  EXPECT_EQ(Heights(fast_), Heights(plain_));
}

INSTANTIATE_TEST_SUITE_P(WrapAroundAndBounded, IslandTest, ::testing::Bool());

TEST(LifeErosion, AConstantMapIsUnchangedWhateverTheRobustness) {
  for (float robustness : {0.5f, 1.0f, 2.0f, 7.25f}) {
    SmallMap map(8, 333.25f);
    map.SetErosionByLife({true, robustness});
    map.DoErosionByLife();
    for (float h : Heights(map))
      ASSERT_FLOAT_EQ(h, 333.25f) << robustness;
  }
}

TEST(LifeErosion, SmoothsInPlaceInRowOrder) {
  // A bump of 100 on flat 0. Point (1, 1) comes first and sees the bump diagonally; (2, 1)
  // then sees the bump and the new (1, 1), both edge neighbours.
  SmallMap map(4, 0);
  map.HeightMap()[2][2] = 100;
  map.SetErosionByLife({true, 1.0f});
  map.DoErosionByLife();
  float w = 1;
  for (int i = 0; i < 8; ++i)
    w += NeighW[i];
  const float p11 = float(100.0 * NeighW[0]) / w;
  EXPECT_EQ(map.HeightMap()[1][1], p11);
  EXPECT_EQ(map.HeightMap()[2][1], float(double(p11) + 100.0) / w);
  EXPECT_EQ(map.Task(), "Erosion by life");
}

TEST(SeaErosion, FlattensTheBandAroundTheSeaLevel) {
  struct Case {
    float before, after;
  };
  // Sea level 0.5 (64 internal units), beach height 1 (128): the band is (-64, 192).
  const Case cases[] = {
      {64, 64},
      {164, float(100 * 0.3 + 64)},
      {-34, float(-98 * 0.3 + 64)},
      {192, 192},
      {-64, -64},  // the band's edges stay
      {191.5f, float(127.5 * 0.3 + 64)},
      {500, 500},
  };
  SmallMap map(4, 0);
  map.SetSeaLevel(0.5f);
  map.SetErosionBySea({true, 1.0f});
  for (size_t i = 0; i < std::size(cases); ++i)
    map.HeightMap()[i % 5][i / 5] = cases[i].before;
  map.DoErosionBySea();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(map.HeightMap()[i % 5][i / 5], cases[i].after) << cases[i].before;
}

TEST(DoSea, PressesTheSeaFloorIntoOneUnitUnderTheSurface) {
  struct Case {
    float transparency, before, after;
  };
  const Case cases[] = {
      {1, -64, -0.5f}, {1, -200, -1},   {1, 0, 0}, {1, 50, 50},
      {1, -128, -1},   {0, -0.25f, -1},  // no transparency: everything under the surface
  };
  for (const Case& c : cases) {
    SmallMap map(2, c.before);
    map.SetSeaTransparency(c.transparency);
    map.DoSea();
    EXPECT_EQ(map.HeightMap()[1][1], c.after) << c.transparency << " " << c.before;
  }
}

}  // namespace
}  // namespace nesoria
