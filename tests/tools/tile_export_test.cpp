// The export library: the 16-bit height mapping, land tiles made on worker threads, and the
// settings sidecars name.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/land_cover_painter.h"
#include "archipelago/settings_model.h"
#include "platform/gl/material_library.h"
#include "platform/image/jpeg.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "random_landscape/nesoria_landscape.h"
#include "terrain/terrain_renderer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_dir_test.h"
#include "tile_export/height_grid.h"
#include "tile_export/program_export.h"
#include "tile_export/settings_sidecar.h"
#include "tile_export/tile_maker.h"

namespace nesoria {
namespace {

std::vector<uint16_t> Values(const Samples16& s) { return {s.values.begin(), s.values.end()}; }

TEST(HeightMapping, AFixedRangeMapsItsEndsToTheFullScaleAndClampsAndCountsTheRest) {
  // -10 .. 30 property units are -1280 .. 3840 internal units.
  const HeightMapping m = HeightMapping::FixedRange(-10, 30);
  const struct {
    float h;
    uint16_t sample;
    bool clamped;
  } cases[] = {
      {-1280, 0, false},   {3840, 65535, false}, {1280, 32768, false},  // 32767.5, to even
      {-1280.5f, 0, true}, {3841, 65535, true},  {-1e6f, 0, true},
      {1e6f, 65535, true}, {0, 16384, false},  // 16383.75
  };
  for (const auto& c : cases) {
    bool clamped = false;
    EXPECT_EQ(m.Sample(c.h, clamped), c.sample) << c.h;
    EXPECT_EQ(clamped, c.clamped) << c.h;
  }
  // A grid: the rows come north first for terrain tools, and every clamped height counts.
  HeightGrid grid(2, 2);
  grid.At(0, 0) = -2000;  // south-west, below the range
  grid.At(1, 0) = 3840;
  grid.At(0, 1) = 5000;  // north-west, above it
  grid.At(1, 1) = -1280;
  const Samples16 north = m.Apply(grid, RowOrder::kNorthFirst);
  EXPECT_EQ(Values(north), (std::vector<uint16_t>{65535, 0, 0, 65535}));
  EXPECT_EQ(north.clamped, 2);
  EXPECT_EQ(Values(m.Apply(grid, RowOrder::kSouthFirst)),
            (std::vector<uint16_t>{0, 65535, 65535, 0}));

  EXPECT_THROW(HeightMapping::FixedRange(5, 5), std::invalid_argument);
  EXPECT_THROW(HeightMapping::FixedRange(6, 5), std::invalid_argument);
}

TEST(HeightMapping, TheOwnRangeSpansTheGridAndAFlatGridIsAllZero) {
  HeightGrid grid(3, 1);
  grid.samples = {-64, 0, 192};
  const HeightMapping own = HeightMapping::OwnRange(grid);
  EXPECT_EQ(Values(own.Apply(grid, RowOrder::kNorthFirst)),
            (std::vector<uint16_t>{0, 16384, 65535}));  // 16383.75 rounds up
  const HeightGrid flat(3, 2, 77);
  const Samples16 s = HeightMapping::OwnRange(flat).Apply(flat, RowOrder::kNorthFirst);
  EXPECT_EQ(Values(s), std::vector<uint16_t>(6, 0));
  EXPECT_EQ(s.clamped, 0);
}

OnDrawTextureEvent ProgramPainterFromData() {
  return ProgramPainter(LoadLandCoverImages(
      [](const char* name) { return LoadJPGtexture(std::string(DATA_DIR) + "/" + name); }));
}

// The program moves its painter's thresholds with the settings (snow from 0.9 of the highest
// amplitude); so must the exporter's painter.
// The names are a file format that other tools read: each generation setting that differs
// from the program's is named alone, under its own name; a view setting is not named at all.
TEST(SettingsSidecar, NamesEachGenerationSettingThatDiffersAndNoViewSetting) {
  const struct {
    const char* name;  // "" for a view setting
    void (*edit)(WorldSettings&);
  } cases[] = {
      {"island_density", [](WorldSettings& s) { s.islandDensity = 0.9f; }},
      {"amplitude_min", [](WorldSettings& s) { s.amplitudeMin += 1; }},
      {"amplitude_max", [](WorldSettings& s) { s.amplitudeMax += 1; }},
      {"roughness_min", [](WorldSettings& s) { s.roughnessMin += 0.05f; }},
      {"roughness_max", [](WorldSettings& s) { s.roughnessMax += 0.05f; }},
      {"rain", [](WorldSettings& s) { s.rain = !s.rain; }},
      {"erosion_rate", [](WorldSettings& s) { s.erosionRate += 0.1f; }},
      {"deposit_rate", [](WorldSettings& s) { s.depositRate += 0.1f; }},
      {"life", [](WorldSettings& s) { s.life = !s.life; }},
      {"robustness", [](WorldSettings& s) { s.robustness += 1; }},
      {"beaches", [](WorldSettings& s) { s.beaches = !s.beaches; }},
      {"light_direction", [](WorldSettings& s) { SetSun(s, SunAzimuth(s) + 90, 30); }},
      {"ambient", [](WorldSettings& s) { s.ambient += 0.1f; }},
      {"shadows", [](WorldSettings& s) { s.shadows = !s.shadows; }},
      {"sea_transparency", [](WorldSettings& s) { s.seaTransparency += 1; }},
      {"", [](WorldSettings& s) { s.seaDynamic = !s.seaDynamic; }},
      {"", [](WorldSettings& s) { s.waveAmplitude += 0.5f; }},
      {"", [](WorldSettings& s) { s.viewDistance += 100; }},
      {"", [](WorldSettings& s) { s.focalLength += 5; }},
      {"", [](WorldSettings& s) { s.horizon = !s.horizon; }},
      {"", [](WorldSettings& s) { s.wireframe = !s.wireframe; }},
      {"", [](WorldSettings& s) { s.speedMultiplier *= 2; }},
  };
  EXPECT_TRUE(SettingsOfItsOwn(ProgramDefaultSettings()).empty());
  for (const auto& c : cases) {
    WorldSettings s = ProgramDefaultSettings();
    c.edit(s);
    const nlohmann::json own = SettingsOfItsOwn(s);
    SCOPED_TRACE(own.dump());
    if (*c.name == 0) {
      EXPECT_TRUE(own.empty());
      continue;
    }
    ASSERT_TRUE(own.contains(c.name)) << c.name;
    // The light's direction comes with the sun as a user sees it.
    const bool sun = std::string(c.name) == "light_direction";
    EXPECT_EQ(own.size(), sun ? 3u : 1u);
    if (sun) {
      EXPECT_NEAR(own["sun_elevation_degrees"].get<double>(), 30, 1e-3);
    }
  }
}

TEST(TileMaker, TheProgramsPainterTakesItsThresholdsFromTheSettings) {
  const auto images = [] {
    return LoadLandCoverImages(
        [](const char* name) { return LoadJPGtexture(std::string(DATA_DIR) + "/" + name); });
  };
  WorldSettings settings = ProgramDefaultSettings();
  const LandCoverThresholds defaults = ProgramCoverPainter(images())->Thresholds();
  EXPECT_EQ(defaults.covHigh, 0.9f * float(settings.amplitudeMax));
  settings.amplitudeMax = 60;
  const LandCoverThresholds t = ProgramCoverPainter(images(), settings)->Thresholds();
  EXPECT_EQ(t.covHigh, 0.9f * 60);
  EXPECT_EQ(t.covLow, defaults.covLow);  // the beach stays
}

TEST(TileMaker, TilesMadeOnWorkerThreadsEqualTheSameTilesMadeOnTheMainThreadBitForBit) {
  const OnDrawTextureEvent painter = ProgramPainterFromData();
  TileMaker here(painter);
  const struct { int32_t x, z; } at[] = {{1, 0}, {2, 1}};
  // The reference: each tile alone, on this thread.
  std::vector<MadeTile> reference;
  for (const auto& p : at)
    reference.push_back(here.Make(p.x, p.z, here.TileSeed(p.x, p.z), true));

  // The same tiles on two workers at once while this thread makes a third: were the random
  // generator shared, their draws would interleave and the tiles would differ.
  std::vector<MadeTile> worker(2);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < 2; ++i)
    threads.emplace_back([&, i] {
      TileMaker maker(painter);
      worker[i] = maker.Make(at[i].x, at[i].z, maker.TileSeed(at[i].x, at[i].z), true);
    });
  const MadeTile third = here.Make(3, 5, here.TileSeed(3, 5), true);
  for (std::thread& t : threads)
    t.join();

  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(reference[i].name);
    EXPECT_EQ(worker[i].name, reference[i].name);
    // Compared whole, not printed: the maps are 16641 heights and 196608 texture bytes.
    EXPECT_TRUE(worker[i].heights.samples == reference[i].heights.samples) << "heights differ";
    ASSERT_FALSE(worker[i].texture.Empty());
    EXPECT_TRUE(worker[i].texture.Bytes() == reference[i].texture.Bytes()) << "texture differs";
  }
  EXPECT_FALSE(third.heights.samples == reference[0].heights.samples);
}

// The program's archipelago with the island of one tile made under the camera, as E finds it.
struct ProgramIsland {
  MaterialLibrary library;
  DummyCube frame;
  Camera camera{&frame};
  TerrainRenderer renderer{&frame};
  NesoriaLandscape land;
  int32_t x = 0, z = 0;
  explicit ProgramIsland(int32_t worldSeed) {
    renderer.SetTileSize(32);
    renderer.SetMaterialLibrary(&library);
    land.SetTerrainRenderer(&renderer);
    ConfigureArchipelago(land);
    land.SetWorldSeed(worldSeed);
    land.SetOnDrawTexture({});  // the built-in painter: no images needed
    land.SetCamera(&camera);
    land.SetGenerationRadius(0);
    while (land.IsDefaultTile()(x, z))
      ++x;
    land.Initialize(-(x * 128.0f + 64), z * 128.0f + 64);  // that tile alone
  }
  ~ProgramIsland() { renderer.SetHeightDataSource(nullptr); }
};

class ProgramExportTest : public ScratchDirTest {
protected:
  static std::vector<std::string> Set(const std::string& stem) {
    std::vector<std::string> names;
    for (const char* suffix :
         {".glb", ".json", "-heights.json", "-heights.png", "-texture.json", "-texture.png"})
      names.push_back(stem + suffix);
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> Joined(std::vector<std::string> a,
                                         const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
  }

  const Bitmap24 sea_{4, 4};
};

// Each export gets names of its own, with the world in them: nothing is ever replaced, and a
// set whose any one name is taken moves to the next counter whole.
TEST_F(ProgramExportTest, NamesHoldTheWorldAndNeverReplaceAFile) {
  ProgramIsland world0(0);
  const std::string stem0 = ExportStem(0, world0.x, world0.z);
  EXPECT_EQ(ExportStem(7, 3, -12), "nesoria-w7-p3n12");
  EXPECT_EQ(ExportStem(-7, -3, 0), "nesoria-w-7-n3p0");
  const TileExportResult first = ExportLandTileUnderCamera(world0.land, sea_, dir_);
  ASSERT_EQ(first.outcome, TileExportOutcome::kExported) << first.note;
  EXPECT_EQ(Names(), Set(stem0));
  EXPECT_EQ(first.files.size(), 6u);
  // Someone else's file holding one name of the next set: that set is skipped whole.
  std::ofstream(dir_ / (stem0 + "-2-texture.json")) << "someone else's";
  const TileExportResult second = ExportLandTileUnderCamera(world0.land, sea_, dir_);
  ASSERT_EQ(second.outcome, TileExportOutcome::kExported) << second.note;
  EXPECT_NE(second.note.find(stem0 + "-3*"), std::string::npos) << second.note;
  EXPECT_EQ(Names(), Joined(Joined(Set(stem0), Set(stem0 + "-3")), {stem0 + "-2-texture.json"}));

  ProgramIsland world7(7);
  const TileExportResult other = ExportLandTileUnderCamera(world7.land, sea_, dir_);
  ASSERT_EQ(other.outcome, TileExportOutcome::kExported) << other.note;
  const std::string stem7 = ExportStem(7, world7.x, world7.z);
  for (const std::string& name : Set(stem7))
    EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;
}

// On a full disk, or into a directory that cannot be written, E leaves no file (not even an
// empty one) and its note names the file and the cause.
TEST_F(ProgramExportTest, AFailedExportLeavesNoFileAndSaysWhyAndOpenSeaIsNoFailure) {
  ProgramIsland island(0);
  {
    const FileSizeLimit full(8192);
    const TileExportResult r = ExportLandTileUnderCamera(island.land, sea_, dir_);
    EXPECT_EQ(r.outcome, TileExportOutcome::kFailed);
    EXPECT_EQ(r.note.rfind("Export failed: ", 0), 0u) << r.note;
    EXPECT_NE(r.note.find(dir_.string() + "/nesoria-w0-"), std::string::npos) << r.note;
    EXPECT_NE(r.note.find("too large"), std::string::npos) << r.note;  // EFBIG's text
  }
  EXPECT_EQ(Names(), std::vector<std::string>{});
  const TileExportResult r = ExportLandTileUnderCamera(island.land, sea_, dir_ / "missing");
  EXPECT_EQ(r.outcome, TileExportOutcome::kFailed);
  EXPECT_NE(r.note.find((dir_ / "missing").string()), std::string::npos) << r.note;
  // Over open sea there is nothing to export, which is no failure: tile (-1, 0), whose island
  // the program never shows.
  island.camera.SetPosition({64, 6, 64});
  const TileExportResult sea = ExportLandTileUnderCamera(island.land, sea_, dir_);
  EXPECT_EQ(sea.outcome, TileExportOutcome::kNothingHere) << sea.note;
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

// The program's landscape making its first ring on this thread and on its worker threads,
// configured alike: every land tile, heights and texture materials, is the same bit for bit.
TEST(LandTileWorkers, TilesAdoptedFromWorkersEqualTheOnesMadeOnTheMainThread) {
  const OnDrawTextureEvent painter = ProgramPainterFromData();
  struct Program {
    MaterialLibrary library;
    DummyCube frame;
    Camera camera{&frame};
    TerrainRenderer renderer{&frame};
    NesoriaLandscape land;
    Program(const OnDrawTextureEvent& painter, int32_t workers) {
      renderer.SetTileSize(32);
      renderer.SetMaterialLibrary(&library);
      land.SetTerrainRenderer(&renderer);
      ConfigureArchipelago(land);
      land.SetOnDrawTexture(painter);
      land.SetCamera(&camera);
      land.SetGenerationRadius(1);
      land.SetWorkerThreads(workers);
      land.Initialize(-300, 40);  // above terrain (300, 40): tile (2, 0) and its neighbours
    }
    ~Program() { land.SetWorkerThreads(0); }
  };
  Program here(painter, 0), workers(painter, 2);
  ASSERT_EQ(here.land.LandTiles().size(), workers.land.LandTiles().size());
  ASSERT_GE(here.land.LandTiles().size(), 2u);
  for (const auto& tile : here.land.LandTiles()) {
    SCOPED_TRACE(tile->Name());
    const CustomRandomHDS* other = nullptr;
    for (const auto& t : workers.land.LandTiles())
      if (t->Name() == tile->Name()) other = t.get();
    ASSERT_NE(other, nullptr);
    const MapOfSingle &a = tile->HeightMap(), &b = other->HeightMap();
    ASSERT_EQ(a.Width(), b.Width());
    bool same = true;
    for (int32_t x = 0; x < a.Width(); ++x)
      for (int32_t y = 0; y < a.Height(); ++y)
        same = same && std::memcmp(&a[x][y], &b[x][y], sizeof(float)) == 0;
    EXPECT_TRUE(same) << "heights differ";
    for (int32_t j = 0; j < 4; ++j)
      for (int32_t i = 0; i < 4; ++i) {
        const std::string name = tile->TileMaterialName(i, j);
        const LibMaterial* m = here.library.LibMaterialByName(name);
        const LibMaterial* n = workers.library.LibMaterialByName(name);
        ASSERT_TRUE(m && n) << name;
        EXPECT_TRUE(m->TextureImage().Bytes() == n->TextureImage().Bytes()) << name;
      }
  }
}

}  // namespace
}  // namespace nesoria
