// The far field's tiles: the same land tiles as the near field's, resampled (checked bit for
// bit against a resampling written out here), the order the workers make them in, nearest
// first and only while the near field is idle, and the orders and tiles dropped as the camera
// moves on.
#include "random_landscape/far_field.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/material_library.h"
#include "platform/image/bitmap.h"
#include "platform/jobs/message_pump.h"
#include "random_landscape/far_field_view.h"
#include "random_landscape/nesoria_landscape.h"
#include "terrain/terrain_renderer.h"
#include "tests/support/flat_tile.h"
#include "tests/support/program_islands.h"

namespace nesoria {
namespace {

using Cell = FarField::Cell;

// What the far field should hold for a land tile, written out the long way: every fourth map
// point rounded to 16 bits, and each texel the rounded mean of its 8 x 8 block of the whole
// texture.
FarTile ResampledByHand(int32_t x, int32_t z, const CustomRandomHDS& tile,
                        const MaterialLibrary& library) {
  FarTile far;
  far.x = x;
  far.z = z;
  for (int32_t r = 0; r <= 128; r += 4)
    for (int32_t c = 0; c <= 128; c += 4)
      far.heights.push_back(int16_t(std::lrint(tile.HeightMap()[c][r])));
  far.highest = *std::max_element(far.heights.begin(), far.heights.end());
  // The whole texture: 4 x 4 parts of 64 x 64 texels.
  Bitmap24 whole(256, 256);
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 4; ++i) {
      const Bitmap24& part = library.LibMaterialByName(tile.TileMaterialName(i, j))->TextureImage();
      for (int32_t y = 0; y < 64; ++y)
        for (int32_t k = 0; k < 64 * 3; ++k)
          whole.ScanLine(j * 64 + y)[i * 64 * 3 + k] = part.ScanLine(y)[k];
    }
  for (int32_t ty = 0; ty < 32; ++ty)
    for (int32_t tx = 0; tx < 32; ++tx)
      for (int32_t channel = 0; channel < 3; ++channel) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < 8; ++y)
          for (int32_t xx = 0; xx < 8; ++xx)
            sum += whole.ScanLine(ty * 8 + y)[(tx * 8 + xx) * 3 + channel];
        far.texels.push_back(uint8_t((sum + 32) / 64));
      }
  return far;
}

void ExpectSame(const FarTile& a, const FarTile& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.heights, b.heights);
  EXPECT_EQ(a.texels, b.texels);
  EXPECT_EQ(a.highest, b.highest);
}

TEST(FarTile, IsTheNearTileResampledBitForBit) {
  NesoriaLandscape land;
  ConfigureProgramIslands(land);  // the program's kind of island
  const int32_t x = 3, z = -2;
  const LandTileRecipe recipe = land.CurrentRecipe();

  // The near tile, made here as the near field's workers make it, and the materials its
  // bitmaps become where it is adopted.
  LandTileProduct near;
  recipe(x, z, land.LandTileSeed(x, z), near);
  ASSERT_TRUE(near.tile);
  ASSERT_EQ(near.texture.tiles, 4);
  MaterialLibrary library;
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 4; ++i)
      library.AdoptMaterial(
          LandTileMaterial(near.tile->TileMaterialName(i, j), *near.texture.Part(i, j)));
  const FarTile expected = ResampledByHand(x, z, *near.tile, library);
  ASSERT_GT(expected.highest, 0) << "an island, so that the heights and texels vary";

  // Reduced in the program's adoption (from the library), on a worker from the bitmaps, and
  // made by the far field's own workers from its seed.
  const FarTile adopted = ReduceLandTile(
      x, z, *near.tile,
      [&](int32_t i, int32_t j) {
        return &library.LibMaterialByName(near.tile->TileMaterialName(i, j))->TextureImage();
      },
      32);
  ExpectSame(adopted, expected);
  ExpectSame(ReduceMadeLandTile(x, z, near), expected);

  FarFieldSource source{[](int32_t, int32_t) { return false; },
                        [&](int32_t tx, int32_t tz) { return land.LandTileSeed(tx, tz); },
                        [&] { return land.CurrentRecipe(); }, [] { return false; }};
  FarField field(1, std::move(source));
  field.SetRadius(1);
  // The camera's tile first: (x, z) is made and nothing else, as the others wait for it.
  field.Update(x, z);
  field.Workers().WaitIdle();
  field.Update(x, z);
  ASSERT_EQ(field.Tiles().count({x, z}), 1u);
  ExpectSame(*field.Tiles().at({x, z}).tile, expected);
  EXPECT_LE(field.Tiles().at({x, z}).tile->Bytes(), 6u * 1024) << "a few KiB a tile";
}

TEST(FarTile, AMissingOrOddTextureIsNamed) {
  FlatTile tile;
  tile.Build(128, 100);
  tile.SetTextureScale(1);
  const Bitmap24 part(32, 32), small(8, 8);
  struct Case {
    const char* what;
    LandTileTexturePart parts;
  };
  const Case cases[] = {
      {"none", [](int32_t, int32_t) -> const Bitmap24* { return nullptr; }},
      {"too small",
       [&](int32_t i, int32_t j) -> const Bitmap24* { return i == 2 && j == 1 ? &small : &part; }},
  };
  for (const Case& c : cases) {
    try {
      ReduceLandTile(5, 6, tile, c.parts, 32);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("(5, 6)"), std::string::npos) << c.what << e.what();
      EXPECT_NE(std::string(e.what()).find("no texture"), std::string::npos) << c.what;
    }
  }
  // Heights beyond 16 bits are held at the limit, as the renderer's tiles hold them.
  FlatTile high;
  high.Build(128, 1e6f);
  high.SetTextureScale(1);
  const FarTile far = ReduceLandTile(
      0, 0, high, [&](int32_t, int32_t) { return &part; }, 32);
  EXPECT_EQ(far.highest, 32767);
}

// Flat 128-unit tiles with 4 x 4 texture parts; every one begun is noted, and while `hold` is
// set the tiles wait at a yield, where a cancelled one stops.
struct Recorder {
  std::mutex m;
  std::vector<Cell> begun;
  std::atomic<bool> hold{false};
  LandTileRecipe Recipe() {
    return [this](int32_t x, int32_t z, int32_t, LandTileProduct& made) {
      auto tile = std::make_unique<FlatTile>();
      FlatTile& flat = *tile;
      made.tile = std::move(tile);
      flat.SetStandalone(true);
      flat.SetName(TiledRndLandscape::LandTileName(x, z));
      flat.Build(128, 50);
      {
        std::lock_guard lk(m);
        begun.push_back({x, z});
      }
      while (hold) {
        ProcessMessages();  // where a cancelled tile stops
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      made.texture = {4, 32, std::vector<Bitmap24>(16, Bitmap24(32, 32))};
    };
  }
  std::vector<Cell> Begun() {
    std::lock_guard lk(m);
    return begun;
  }
};

bool OpenSea(int32_t x, int32_t z) { return (x + 2 * z) % 3 == 0; }

struct Field {
  Recorder recorder;
  bool nearBusy = false;
  FarField field{1,
                 FarFieldSource{OpenSea, [](int32_t x, int32_t z) { return x * 100 + z; },
                                [this] { return recorder.Recipe(); }, [this] { return nearBusy; }}};
  // Updates until every tile within reach is made.
  void Settle(int32_t x, int32_t z) {
    for (int i = 0; i < 1000; ++i) {
      field.Update(x, z);
      field.Workers().WaitIdle();
      if (field.Workers().Pending() == 0 && field.Workers().Outstanding() == 0) {
        field.Update(x, z);
        if (field.Workers().Pending() == 0) return;
      }
    }
    FAIL() << "the far field never settled";
  }
};

TEST(FarField, MakesTheNearestTilesFirstAfterTheNearField) {
  Field f;
  f.field.SetRadius(3);
  f.nearBusy = true;
  for (int i = 0; i < 3; ++i)
    f.field.Update(10, 20);
  EXPECT_EQ(f.field.Workers().Pending(), 0u) << "the near field goes first";

  f.nearBusy = false;
  f.Settle(10, 20);
  std::vector<Cell> expected;
  for (const Cell& o : FarField::OrderOfMaking(3))
    if (!OpenSea(10 + o.first, 20 + o.second)) expected.push_back({10 + o.first, 20 + o.second});
  EXPECT_EQ(f.recorder.Begun(), expected);
  EXPECT_EQ(f.field.Tiles().size(), expected.size());
  EXPECT_EQ(f.field.Bytes(), expected.size() * f.field.Tiles().begin()->second.tile->Bytes());

  // The order of making is by distance, every cell of the disc once.
  const auto order = FarField::OrderOfMaking(3);
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_LE(order[i - 1].first * order[i - 1].first + order[i - 1].second * order[i - 1].second,
              order[i].first * order[i].first + order[i].second * order[i].second);
  EXPECT_EQ(order.front(), Cell(0, 0));
  EXPECT_EQ(order.size(), 29u);  // the cells within 3 of the centre
}

// A film's frame: every tile within the radius is made, however busy the near field is said to
// be, and UpdateAll says when; the frame waits for the workers until then.
TEST(FarField, UpdateAllMakesEveryTileInReachBeforeItSaysSo) {
  Field f;
  f.field.SetRadius(3);
  f.nearBusy = true;
  EXPECT_FALSE(f.field.UpdateAll(4, -2)) << "nothing is made yet";
  bool done = false;
  for (int i = 0; i < 1000 && !done; ++i) {
    f.field.Workers().WaitForFinished(std::chrono::milliseconds(50));
    done = f.field.UpdateAll(4, -2);
  }
  ASSERT_TRUE(done);
  size_t islands = 0;
  for (const Cell& o : FarField::OrderOfMaking(3)) {
    const Cell c{4 + o.first, -2 + o.second};
    if (OpenSea(c.first, c.second)) continue;
    ++islands;
    EXPECT_EQ(f.field.Tiles().count(c), 1u) << c.first << "," << c.second;
  }
  EXPECT_EQ(f.field.Tiles().size(), islands);
  // A step to the next tile: the new edge of the disc is made before it is done again.
  EXPECT_FALSE(f.field.UpdateAll(5, -2));
}

TEST(FarField, AMoveCancelsTheOrdersAndDropsTheTilesOutOfReach) {
  Field f;
  f.field.SetRadius(2);
  f.Settle(0, 0);
  const size_t held = f.field.Tiles().size();
  ASSERT_GT(held, 0u);
  const size_t peak = f.field.Bytes();

  // An order in hand, held at a yield, when the camera moves far away: it is cancelled,
  // every tile goes, and the new disc is made instead.
  f.field.SetMaxOutstanding(1);
  f.recorder.hold = true;
  f.field.Update(1, 0);  // still in reach: nothing goes, the one missing cell is ordered
  EXPECT_EQ(f.field.Tiles().size(), held);
  const auto ordered = f.field.Workers().OrderedCells();
  ASSERT_EQ(ordered.size(), 1u);
  EXPECT_EQ(f.field.Tiles().count(ordered[0]), 0u);
  EXPECT_LE((ordered[0].first - 1) * (ordered[0].first - 1) + ordered[0].second * ordered[0].second,
            4);
  f.field.Update(100, 0);
  EXPECT_TRUE(f.field.Tiles().empty());
  EXPECT_EQ(f.field.Bytes(), 0u);
  EXPECT_EQ(f.field.PeakBytes(), peak);
  for (const Cell& c : f.field.Workers().OrderedCells())
    EXPECT_LE(std::abs(c.first - 100) + std::abs(c.second), 4) << c.first << "," << c.second;
  f.recorder.hold = false;
  f.Settle(100, 0);
  for (const auto& [cell, entry] : f.field.Tiles())
    EXPECT_LE((cell.first - 100) * (cell.first - 100) + cell.second * cell.second, 9);

  // A near tile offered is held at once and not made again; one beyond reach is not taken.
  Field g;
  g.field.SetRadius(2);
  g.field.Update(0, 0);
  g.field.Workers().WaitIdle();
  FarTile offered;
  offered.x = 1;
  offered.z = 0;
  offered.heights.assign(33 * 33, 7);
  offered.texels.assign(32 * 32 * 3, 9);
  g.field.Offer(offered);
  offered.x = 50;
  g.field.Offer(offered);
  g.Settle(0, 0);
  EXPECT_EQ(g.field.Tiles().at({1, 0}).tile->heights[0], 7);
  EXPECT_EQ(g.field.Tiles().count({50, 0}), 0u);
  const auto begun = g.recorder.Begun();
  EXPECT_EQ(std::count(begun.begin(), begun.end(), Cell(1, 0)), 0);

  // New settings: everything goes and is made again.
  g.field.Clear();
  EXPECT_TRUE(g.field.Tiles().empty());
  g.Settle(0, 0);
  EXPECT_FALSE(g.field.Tiles().empty());
  EXPECT_THROW(g.field.SetRadius(0), std::invalid_argument);
}

TEST(FarMesh, DrawsOnlyLandAboveTheSeaWithSkirtsAtTheBorder) {
  FarTile tile;
  tile.heights.assign(33 * 33, -100);  // under the sea
  tile.heights[16 * 33 + 16] = 500;    // one peak in the middle
  struct Case {
    int32_t step;
    size_t quads;  // cells with a corner above the sea, and their skirts on the tile's border
  };
  for (const Case c : {Case{1, 4}, Case{2, 4}, Case{8, 4}, Case{16, 12}}) {
    FarMesh mesh;
    AppendFarTileMesh(tile, c.step, 0, 0, 0, 0, 128, 0, mesh);
    EXPECT_EQ(mesh.indices.size(), c.quads * 6) << c.step;
    EXPECT_EQ(mesh.positions.size() / 3, mesh.texCoords.size() / 2);
    for (uint32_t i : mesh.indices)
      EXPECT_LT(i, mesh.positions.size() / 3);
  }
  // All land: every cell, and a skirt along each border cell's outer edge.
  tile.heights.assign(33 * 33, 100);
  FarMesh mesh;
  AppendFarTileMesh(tile, 8, 128, 256, 1, 2, 128, 0, mesh);
  EXPECT_EQ(mesh.indices.size(), (16u + 16u) * 6);
  EXPECT_FLOAT_EQ(mesh.positions[0], 128);  // the tile's corner in the chunk
  EXPECT_FLOAT_EQ(mesh.positions[1], 256);
  EXPECT_FLOAT_EQ(mesh.positions[2], 100.0f / 128);
  EXPECT_FLOAT_EQ(mesh.texCoords[0], 1.0f / 8);  // its slot in the chunk's atlas
  EXPECT_FLOAT_EQ(mesh.texCoords[1], 2.0f / 8);
  EXPECT_EQ(FarTileStep(0), 1);
  EXPECT_EQ(FarTileStep(12), 8);
  EXPECT_EQ(FarTileStep(30), 16);
}

}  // namespace
}  // namespace nesoria
