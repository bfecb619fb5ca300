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

  PresetPlan Write(Engine engine) {
    PresetRequest request;
    request.engine = engine;
    request.out = dir_ / EngineName(engine);
    fs::create_directories(request.out);
    RegionRequest region;
    region.x1 = region.z1 = cTiles - 1;
    const PresetPlan plan = PlanPreset(request, cSamples, cSamples);
    MeshOptions mesh;
    WritePreset(region, request, plan, {-50, 50}, mesh, TestIsland);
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
    EXPECT_EQ(Value(d / "splatmap1.png", 4, 5, 5), 255);  // no layer there: opaque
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

}  // namespace
}  // namespace nesoria
