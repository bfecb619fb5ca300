// Engine exports of an asymmetric test island, read back with real tools (GDAL for the PNGs
// and the R16, FFmpeg for the EXR): every format has the island's high corner in the
// north-east, its sizes and ranges as planned, and IMPORT.txt the values that match.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <set>

#include "archipelago/land_cover_painter.h"
#include "tests/support/file_text.h"
#include "tile_export/preset_export.h"
#include "tile_export/tile_maker.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns what it printed; fails the test on a non-zero status.
std::string Output(const std::string& command) {
  std::string text;
  std::FILE* pipe = popen(("GDAL_PAM_ENABLED=NO " + command + " 2>&1").c_str(), "r");
  if (!pipe) return "";
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << text;
  return text;
}

// The test island: 2 x 2 land tiles, heights rising twice as fast to the east as to the
// north (2x + y), so that the north-east corner is the highest, the south-west the lowest
// and the south-east above the north-west; snow on the north-east quarter, sand elsewhere.
constexpr int32_t cTiles = 2, cSamples = cTiles * 128 + 1;
float IslandHeight(int32_t x, int32_t y) { return float(2 * x + y) * 2; }  // internal units

ExportArea TestIsland(const RegionRequest& r) {
  const TileMaker facts;
  ExportArea area;
  area.x0 = r.x0;
  area.z0 = r.z0;
  area.x1 = r.x1;
  area.z1 = r.z1;
  area.scale = facts.Scale();
  area.seaLevel = facts.SeaLevel();
  const int32_t s = 128, t = 2;
  area.heights = HeightGrid(area.TilesX() * s + 1, area.TilesZ() * s + 1);
  for (int32_t y = 0; y < area.heights.height; ++y)
    for (int32_t x = 0; x < area.heights.width; ++x)
      area.heights.At(x, y) = IslandHeight(r.x0 * s + x, r.z0 * s + y);
  const int32_t tx = area.TilesX() * s * t, ty = area.TilesZ() * s * t;
  area.covers.resize(size_t(tx) * size_t(ty));
  area.texture = Bitmap24(tx, ty);
  for (int32_t j = 0; j < ty; ++j)
    for (int32_t i = 0; i < tx; ++i) {
      const bool snow = r.x0 * s * t + i >= cTiles * s && r.z0 * s * t + j >= cTiles * s;
      area.covers[size_t(j) * size_t(tx) + size_t(i)] =
          uint8_t(snow ? LandCover::kSnow : LandCover::kSand);
      area.texture.SetPixel(i, j, snow ? RGB(255, 255, 255) : RGB(200, 180, 100));
    }
  return area;
}

class EnginePresetTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("nesoria-preset-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  PresetPlan Write(Engine engine, int32_t tileSamples = 0,
                   std::pair<double, double> range = {-50, 50}) {
    PresetRequest request;
    request.engine = engine;
    request.tileSamples = tileSamples;
    request.out = dir_ / (std::string(EngineName(engine)) + (tileSamples ? "-tiled" : ""));
    fs::create_directories(request.out);
    RegionRequest region;
    region.x1 = region.z1 = cTiles - 1;
    const PresetPlan plan = PlanPreset(request, cSamples, cSamples);
    MeshOptions mesh;
    WritePreset(region, request, plan, range, mesh, TestIsland);
    return plan;
  }
  // Band `band` of pixel (column, row) of an image, through GDAL.
  double Value(const fs::path& file, int band, int32_t column, int32_t row) {
    return std::stod(Output(std::string(GDALLOCATIONINFO) + " -valonly -b " + std::to_string(band) +
                            " " + Quoted(file.string()) + " " + std::to_string(column) + " " +
                            std::to_string(row)));
  }
  // The corners' values: north-west, north-east, south-west, south-east.
  std::vector<double> Corners(const fs::path& file, int32_t n, int band = 1) {
    return {Value(file, band, 0, 0), Value(file, band, n - 1, 0), Value(file, band, 0, n - 1),
            Value(file, band, n - 1, n - 1)};
  }
  // The EXR's samples through FFmpeg, row by row from the top.
  std::vector<float> ExrSamples(const fs::path& file) {
    const fs::path raw = dir_ / "exr.f32";
    Output(std::string(FFMPEG_PATH) + " -v error -y -i " + Quoted(file.string()) +
           " -f rawvideo -pix_fmt grayf32le " + Quoted(raw.string()));
    const std::string bytes = ReadFile(raw);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
  }

  fs::path dir_;
};

// The corners of a height map in the order Corners gives, as a north-up image shows them.
void ExpectHighCornerNorthEast(const std::vector<double>& c, const std::string& what) {
  ASSERT_EQ(c.size(), 4u);
  const double nw = c[0], ne = c[1], sw = c[2], se = c[3];
  EXPECT_TRUE(ne > se && se > nw && nw > sw)
      << what << ": NW " << nw << " NE " << ne << " SW " << sw << " SE " << se;
}

TEST_F(EnginePresetTest, EveryFormatHasTheHighCornerInTheNorthEast) {
  const double unit = TileMaker().Scale().heightUnit;
  {
    SCOPED_TRACE("unity");
    const PresetPlan plan = Write(Engine::kUnity);
    const fs::path d = dir_ / "unity";
    EXPECT_EQ(plan.samplesX, cSamples);
    // Unity reads a RAW's first row as the south edge: GDAL's row 0 is the south here.
    std::ofstream(d / "heightmap.hdr") << "ENVI\nsamples = " << cSamples << "\nlines = " << cSamples
                                       << "\nbands = 1\nheader offset = 0\nfile type = ENVI "
                                          "Standard\ndata type = 12\ninterleave = bsq\nbyte "
                                          "order = 0\n";
    const std::string info =
        Output(std::string(GDALINFO) + " -stats " + Quoted((d / "heightmap.r16").string()));
    EXPECT_NE(info.find("Size is 257, 257"), std::string::npos) << info;
    std::vector<double> c = Corners(d / "heightmap.r16", cSamples);
    ExpectHighCornerNorthEast({c[2], c[3], c[0], c[1]}, "heightmap.r16");
    // Heights 0 .. 1536 internal units on -50 .. 50 property units (-6400 .. 6400).
    EXPECT_EQ(c[0], 32768);                                        // south-west: height 0
    EXPECT_EQ(c[3], std::lrint((1536 + 6400) / 12800.0 * 65535));  // north-east
    // Splatmaps: snow (splatmap1's green) on the north-east quarter, sand elsewhere.
    const std::vector<double> snow = Corners(d / "splatmap1.png", plan.splatSamples, 2);
    EXPECT_EQ(snow, (std::vector<double>{0, 255, 0, 0}));
    EXPECT_EQ(Corners(d / "splatmap0.png", plan.splatSamples, 1),
              (std::vector<double>{255, 0, 255, 255}));
    // No layer in splatmap1's blue and alpha: 0, as every engine reads every channel.
    EXPECT_EQ(Value(d / "splatmap1.png", 3, 5, 5), 0);
    EXPECT_EQ(Value(d / "splatmap1.png", 4, 5, 5), 0);
    EXPECT_NE(ReadFile(d / "IMPORT.txt").find("Terrain Size: 1792.000 x 700.000 x 1792.000"),
              std::string::npos);
  }
  {
    SCOPED_TRACE("unreal");
    const PresetPlan plan = Write(Engine::kUnreal);
    const fs::path d = dir_ / "unreal";
    EXPECT_EQ(plan.samplesX, 505);
    const std::string info =
        Output(std::string(GDALINFO) + " -stats " + Quoted((d / "heightmap.png").string()));
    EXPECT_NE(info.find("Size is 505, 505"), std::string::npos) << info;
    EXPECT_NE(info.find("Type=UInt16"), std::string::npos) << info;
    ExpectHighCornerNorthEast(Corners(d / "heightmap.png", 505), "heightmap.png");
    EXPECT_EQ(Corners(d / "weight_snow.png", 505), (std::vector<double>{0, 255, 0, 0}));
    EXPECT_EQ(Corners(d / "weight_sand.png", 505), (std::vector<double>{255, 0, 255, 255}));
    // The slope rises east and north: the normal leans west (red below 128) and south,
    // which DirectX's green shows above 128.
    EXPECT_LT(Value(d / "normals.png", 1, 100, 100), 128);
    EXPECT_GT(Value(d / "normals.png", 2, 100, 100), 128);
    const std::string notes = ReadFile(d / "IMPORT.txt");
    EXPECT_NE(notes.find("Z 136.718750"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Scale: X 355.5556, Y 355.5556"), std::string::npos) << notes;
  }
  for (const Engine engine : {Engine::kGodot, Engine::kBlender}) {
    SCOPED_TRACE(EngineName(engine));
    Write(engine);
    const fs::path d = dir_ / EngineName(engine);
    const std::vector<float> exr = ExrSamples(d / "heightmap.exr");
    ASSERT_EQ(exr.size(), size_t(cSamples) * cSamples);
    const auto at = [&](int32_t column, int32_t row) {
      return double(exr[size_t(row) * cSamples + size_t(column)]);
    };
    ExpectHighCornerNorthEast(
        {at(0, 0), at(cSamples - 1, 0), at(0, cSamples - 1), at(cSamples - 1, cSamples - 1)},
        "heightmap.exr");
    // World units: the north-east corner's height, 1536 internal units.
    EXPECT_NEAR(at(cSamples - 1, 0), 1536 * unit, 1e-3);
    EXPECT_LT(Value(d / "normals.png", 2, 100, 100), 128);  // OpenGL: green up
  }
}

// The files IMPORT.txt and terrain.json name, tile patterns ("normals_x{i}_y{j}.png")
// expanded over the tiles.
std::set<std::string> Named(const std::vector<std::string>& names, const PresetPlan& plan) {
  std::set<std::string> files;
  for (const std::string& name : names) {
    if (name.find("{i}") == std::string::npos) {
      files.insert(name);
      continue;
    }
    for (int32_t i = 0; i < plan.tilesX; ++i)
      for (int32_t j = 0; j < plan.tilesY; ++j)
        files.insert(
            std::regex_replace(std::regex_replace(name, std::regex("\\{i\\}"), std::to_string(i)),
                               std::regex("\\{j\\}"), std::to_string(j)));
  }
  return files;
}

// What IMPORT.txt and terrain.json say is there is there, and nothing else: for every engine,
// tiled and not.
TEST_F(EnginePresetTest, ImportNotesAndTheSidecarNameExactlyTheFilesWritten) {
  const struct {
    Engine engine;
    int32_t tileSamples;
  } cases[] = {{Engine::kUnity, 0},
               {Engine::kUnreal, 0},
               {Engine::kGodot, 0},
               {Engine::kBlender, 0},
               {Engine::kUnreal, 127}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(EngineName(c.engine)) + (c.tileSamples ? " tiled" : ""));
    const PresetPlan plan = Write(c.engine, c.tileSamples);
    const fs::path d = dir_ / (std::string(EngineName(c.engine)) + (c.tileSamples ? "-tiled" : ""));
    std::set<std::string> written;
    for (const auto& e : fs::directory_iterator(d))
      written.insert(e.path().filename().string());
    const nlohmann::json sidecar = nlohmann::json::parse(ReadFile(d / "terrain.json"));
    EXPECT_EQ(Named(sidecar["files"].get<std::vector<std::string>>(), plan), written);
    const std::string notes = ReadFile(d / "IMPORT.txt");
    std::vector<std::string> inNotes;
    const std::regex file("[A-Za-z0-9_{}]+\\.(png|raw|r16|exr|glb|json)");
    for (auto it = std::sregex_iterator(notes.begin(), notes.end(), file);
         it != std::sregex_iterator(); ++it)
      inNotes.push_back(it->str());
    std::set<std::string> named = Named(inNotes, plan);
    named.insert("IMPORT.txt");
    EXPECT_EQ(named, written) << notes;
    // The sidecar describes a format only when a file of it is there.
    const auto has = [&](const std::string& extension) {
      for (const std::string& f : written)
        if (f.size() > extension.size() && f.ends_with(extension)) return true;
      return false;
    };
    EXPECT_EQ(sidecar.contains("exr"), has(".exr"));
    EXPECT_EQ(sidecar.contains("r16"), has(".r16") || has(".raw"));
    EXPECT_EQ(sidecar.contains("landmarks"), !plan.tiled);
  }
}

// Godot's importers take whole metres for the height range: an export on another range is
// widened to whole metres, and its RAW decoded on exactly that range gives its heights (here
// against the EXR's), north up, to within the 16-bit step.
TEST_F(EnginePresetTest, GodotsRangeIsWholeMetresAndTheRawDecodesOnIt) {
  const double unit = TileMaker().Scale().heightUnit * 128;          // metres a property unit
  const PresetPlan plan = Write(Engine::kGodot, 0, {-20.25, 15.5});  // -141.75 .. 108.5 m
  const fs::path d = dir_ / "godot";
  ASSERT_EQ(unit, 7.0);
  const std::string notes = ReadFile(d / "IMPORT.txt");
  for (const char* typed : {"Min Height: -142\n", "Max Height: 109\n", "R16 Range -142 .. 109"})
    EXPECT_NE(notes.find(typed), std::string::npos) << typed << "\n" << notes;
  const nlohmann::json sidecar = nlohmann::json::parse(ReadFile(d / "terrain.json"));
  EXPECT_EQ(sidecar["height_mapping"]["min_world"], -142.0);
  EXPECT_EQ(sidecar["height_mapping"]["max_world"], 109.0);
  EXPECT_FALSE(fs::exists(d / "heightmap.r16"));
  const std::string raw = ReadFile(d / "heightmap.raw");
  const std::vector<float> exr = ExrSamples(d / "heightmap.exr");
  ASSERT_EQ(raw.size(), size_t(plan.samplesX) * plan.samplesY * 2);
  ASSERT_EQ(exr.size(), size_t(plan.samplesX) * plan.samplesY);
  double worst = 0;
  for (size_t k = 0; k < exr.size(); ++k) {
    const int v = uint8_t(raw[2 * k]) | uint8_t(raw[2 * k + 1]) << 8;
    worst = std::max(worst, std::abs(-142 + v / 65535.0 * 251 - double(exr[k])));
  }
  EXPECT_LT(worst, 251 / 65535.0 / 2 + 1e-4);
  // And the landmarks: the highest sample is the north-east corner of the test island.
  EXPECT_EQ(sidecar["landmarks"]["highest"]["column"], plan.samplesX - 1);
  EXPECT_EQ(sidecar["landmarks"]["highest"]["row"], 0);
  EXPECT_NEAR(sidecar["landmarks"]["highest"]["height_world"].get<double>(), exr[plan.samplesX - 1],
              1e-3);
}

}  // namespace
}  // namespace nesoria
