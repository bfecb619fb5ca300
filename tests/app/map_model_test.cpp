// Tests of the map's model: what each position shows, its picture, and points both ways.
#include "app/overlays/map_model.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "archipelago/cover_colours.h"
#include "random_landscape/random_generator.h"
#include "random_landscape/tiled_landscape.h"

namespace nesoria {
namespace {

constexpr int32_t S = 128;
constexpr float cAbove = VerticalScalingFactor;  // internal units per property unit

// A land tile without generation: its north half (terrain z from S/2) is land, grass in the
// west and rock in the east, and its south half is deep sea.
class QuarterTile : public CustomRandomHDS {
public:
  explicit QuarterTile(Component* owner) : CustomRandomHDS(owner, AsSlave) {}
  void Build() {
    SetSize(S);
    for (int x = 0; x <= S; ++x)
      for (int z = 0; z <= S; ++z)
        height_[x][z] = z < S / 2 ? -30 * cAbove : (x < S / 2 ? 10 : 40) * cAbove;
  }
  void BuildHeightField() override {}
};

// The archipelago's density with land tiles held where the test puts them.
class Islands : public TiledRndLandscape {
public:
  Islands() {
    SetSize(S);
    SetLandTileDensity(0.4f);
    SetOnCreateLandTile([](int32_t, int32_t, int32_t, CustomRandomHDS& tile) {
      static_cast<QuarterTile&>(tile).Build();
    });
  }
  void Hold(int32_t x, int32_t z) { ComputeLandTile(x, z, std::make_unique<QuarterTile>(this)); }

protected:
  void CreateAndComputeLandTile(int32_t x, int32_t z) override { Hold(x, z); }
};

// The first grid positions, in reading order from (x0, z0) eastwards, that are (or are not)
// open sea by the density test.
std::vector<std::pair<int32_t, int32_t>> Positions(Islands& land, bool sea, size_t n) {
  std::vector<std::pair<int32_t, int32_t>> found;
  for (int32_t x = -4; found.size() < n; ++x)
    if (land.IsDefaultTile()(x, 2) == sea) found.push_back({x, 2});
  return found;
}

TEST(MapModel, EachPositionIsTheDensityTestsSeaAHeldTileOrAnIslandToComeAndTheGeneratorIsKept) {
  Islands land;
  // Two tiles at island positions, and one at a position of open sea, as the starting tile
  // may be (the view never shows it: the renderer gets no data there).
  const auto islands = Positions(land, false, 2);
  const auto sea = Positions(land, true, 1);
  for (const auto& [x, z] : islands)
    land.Hold(x, z);
  land.Hold(sea[0].first, sea[0].second);
  SetRandomState(0x12345678u);
  const MapGrid grid = ClassifyAround(land, 1, 2, 5);
  EXPECT_EQ(RandomState(), 0x12345678u) << "the map changed the generator's sequence";

  ASSERT_EQ(grid.side, 11);
  EXPECT_EQ(grid.west, -4);
  EXPECT_EQ(grid.north, 7);
  int held = 0, open = 0, toCome = 0;
  for (int32_t row = 0; row < grid.side; ++row)
    for (int32_t col = 0; col < grid.side; ++col) {
      const int32_t x = grid.west + col, z = grid.north - row;
      const MapCell cell = grid.At(col, row);
      const bool isHeld =
          std::find(islands.begin(), islands.end(), std::pair{x, z}) != islands.end();
      // One density test per position, as the landscape itself decides.
      const MapCell expected = land.IsDefaultTile()(x, z) ? MapCell::OpenSea
                               : isHeld                   ? MapCell::LandTile
                                                          : MapCell::IslandToCome;
      EXPECT_EQ(cell, expected) << x << "," << z;
      EXPECT_EQ(grid.tiles[size_t(row) * grid.side + col] != nullptr, cell == MapCell::LandTile);
      held += cell == MapCell::LandTile;
      open += cell == MapCell::OpenSea;
      toCome += cell == MapCell::IslandToCome;
    }
  EXPECT_EQ(held, 2);
  // About 60 % open sea at a density of 0.4: both kinds are there.
  EXPECT_GT(open, 30);
  EXPECT_GT(toCome, 20);
}

TEST(MapModel, ThePictureHasNorthUpEastRightAndColoursByHeight) {
  Islands land;
  const auto [x, z] = Positions(land, false, 1)[0];
  land.Hold(x, z);
  const MapGrid grid = ClassifyAround(land, x, z, 1);
  const LandCoverThresholds t{.covLow = 1, .covHigh = 45, .covFlat = 2, .covSteep = 65};
  const MapImage image = PaintMap(grid, 8, {.seaTransparency = 10, .thresholds = t});
  ASSERT_EQ(image.width, 24);
  ASSERT_EQ(image.height, 24);
  auto at = [&](int x, int y) {
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  auto rgba = [](Vector4f c) {
    return std::vector<int>{int(std::lround(c.x * 255)), int(std::lround(c.y * 255)),
                            int(std::lround(c.z * 255)), 255};
  };
  // The held tile is the middle cell (texels 8..15): north-west grass, north-east rock, the
  // south half deep sea.
  EXPECT_EQ(at(9, 9), rgba(CoverColourByHeight(10, 10, t)));
  EXPECT_EQ(at(14, 9), rgba(cRockColour));
  EXPECT_EQ(at(9, 14), rgba(cDeepSeaColour));
  EXPECT_EQ(at(14, 14), rgba(cDeepSeaColour));
  // The other cells: open sea is flat deep blue, islands to come are hatched.
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t col = 0; col < 3; ++col) {
      if (row == 1 && col == 1) continue;
      const auto c = at(col * 8 + 3, row * 8 + 4);
      if (grid.At(col, row) == MapCell::OpenSea)
        EXPECT_EQ(c, rgba(cDeepSeaColour));
      else
        EXPECT_TRUE(c == rgba(cIslandToComeColour) || c == rgba(cIslandToComeHatchColour));
    }
}

TEST(MapModel, ScreenPointsAndTerrainPointsMapBothWays) {
  // A 200-pixel square at (50, 30) centred on terrain (-16, 16), 2 units a pixel.
  const MapFrame f{
      .left = 50, .top = 30, .size = 200, .centreX = -16, .centreZ = 16, .unitsPerPixel = 2};
  const struct {
    float sx, sy, x, z;
  } cases[] = {
      {150, 130, -16, 16},  // the centre is the camera
      {160, 130, 4, 16},    // right is terrain +x (east)
      {150, 120, -16, 36},  // up is terrain +z (north)
      {50, 30, -216, 216},  // the top-left corner
  };
  for (const auto& c : cases) {
    const TerrainPoint p = MapScreenToTerrain(f, c.sx, c.sy);
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.z, c.z);
    float sx = 0, sy = 0;
    MapTerrainToScreen(f, p, sx, sy);
    EXPECT_FLOAT_EQ(sx, c.sx);
    EXPECT_FLOAT_EQ(sy, c.sy);
  }
  EXPECT_TRUE(MapContains(f, 50, 30));
  EXPECT_TRUE(MapContains(f, 249.5f, 229.5f));
  EXPECT_FALSE(MapContains(f, 250, 100));
  EXPECT_FALSE(MapContains(f, 49, 100));
}

}  // namespace
}  // namespace nesoria
