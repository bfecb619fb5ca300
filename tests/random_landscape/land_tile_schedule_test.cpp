// Tests of the land tiles' order: nearest first, cells ahead of the flight before behind.
#include "random_landscape/land_tile_schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

struct OrderCase {
  const char* name;
  double camX, camZ, headX, headZ;
  int32_t radius;
  size_t cells;  // in the disc
};

class LandTileOrderCases : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LandTileOrderCases, CoversTheDiscOnceWithTheCameraCellFirst) {
  const OrderCase& c = GetParam();
  const std::vector<GridCell> order = LandTileOrder(c.camX, c.camZ, c.headX, c.headZ, c.radius);
  ASSERT_EQ(order.size(), c.cells);
  if (order.empty()) return;
  const GridCell centre{int32_t(std::floor(c.camX)), int32_t(std::floor(c.camZ))};
  EXPECT_EQ(order.front(), centre) << "the tile under the camera comes first, whatever the way";
  std::set<std::pair<int32_t, int32_t>> seen;
  for (const GridCell& g : order) {
    EXPECT_TRUE(seen.insert({g.x, g.z}).second) << g.x << "," << g.z << " twice";
    EXPECT_TRUE(InDisc(g.x - centre.x, g.z - centre.z, c.radius));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LandTileOrderCases,
    ::testing::Values(
        // Radius 2 is the generation disc of 24 offsets plus the centre; 3 has 44 plus it.
        OrderCase{"still", 0.5, 0.5, 0, 0, 2, 25}, OrderCase{"east", -1.1, 3.9, 1, 0, 3, 45},
        // Near the corner of its cell, flying away from it: a neighbour ahead is nearer than
        // the cell's own centre, and still comes after it.
        OrderCase{"corner", 4.98, -2.98, 1, -1, 2, 25}, OrderCase{"none", 7.5, 7.5, 0, 1, 0, 1},
        OrderCase{"negative", 0.5, 0.5, 0, 1, -1, 0}),
    [](const auto& info) { return info.param.name; });

TEST(LandTileOrder, NearestFirstWithoutAHeading) {
  const std::vector<GridCell> order = LandTileOrder(0.5, 0.5, 0, 0, 2);
  // The four edge neighbours (distance 1), then the diagonals (1.41), then distance 2.
  for (size_t i = 1; i <= 4; ++i)
    EXPECT_EQ(std::abs(order[i].x) + std::abs(order[i].z), 1) << i;
  for (size_t i = 5; i <= 8; ++i)
    EXPECT_TRUE(std::abs(order[i].x) == 1 && std::abs(order[i].z) == 1) << i;
}

TEST(LandTileOrder, CellsAheadOfTheFlightComeBeforeCellsBehind) {
  // Flying towards +x: at equal distance the cell ahead first; the cell two ahead even
  // before the one right behind.
  const std::vector<GridCell> order = LandTileOrder(0.5, 0.5, 1, 0, 3);
  const auto rank = [&](int32_t x, int32_t z) {
    return std::find(order.begin(), order.end(), GridCell{x, z}) - order.begin();
  };
  EXPECT_EQ(rank(1, 0), 1);
  EXPECT_LT(rank(1, 0), rank(-1, 0));
  EXPECT_LT(rank(2, 0), rank(-1, 0));
  EXPECT_LT(rank(1, 1), rank(-1, 1));
  EXPECT_LT(rank(0, 1), rank(-1, 0));  // sideways before behind
  // The heading's length does not matter, only its way.
  EXPECT_EQ(order, LandTileOrder(0.5, 0.5, 250, 0, 3));
  // Turned round, the order turns too.
  const std::vector<GridCell> back = LandTileOrder(0.5, 0.5, -1, 0, 3);
  EXPECT_EQ(back[1], (GridCell{-1, 0}));
}

}  // namespace
}  // namespace nesoria
