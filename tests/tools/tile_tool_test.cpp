// Runs the built nesoria_tile program.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/image_names.h"
#include "archipelago/land_cover_painter.h"
#include "archipelago/place_code.h"
#include "archipelago/place_code_frame.h"
#include "archipelago/settings_model.h"
#include "archipelago/version.h"
#include "platform/gl/material_library.h"
#include "platform/image/jpeg.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/texture_synthesis.h"
#include "terrain/terrain_renderer.h"
#include "tests/support/file_text.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// Reads an RGB PNG back into a bitmap (stb_image, from Debian's libstb).
Bitmap24 LoadPngForTest(const std::string& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!rgb) return {};
  Bitmap24 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = rgb + (size_t(y) * w + x) * 3;
      b.SetPixel(x, y, RGB(p[0], p[1], p[2]));
    }
  stbi_image_free(rgb);
  return b;
}

class TileToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("nesoria_tile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool; leaves its output in out_ and err_ and returns its exit status.
  int Run(const std::vector<std::string>& args) {
    std::string command = prefix_ + Quoted(TILE_TOOL_PATH);
    for (const std::string& arg : args)
      command.append(" ").append(Quoted(arg));
    command.append(" >").append(Quoted((dir_ / "stdout.txt").string()));
    command.append(" 2>").append(Quoted((dir_ / "stderr.txt").string()));
    const int status = std::system(command.c_str());
    out_ = ReadFile(dir_ / "stdout.txt");
    err_ = ReadFile(dir_ / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the tool and expects it refused: status 2 and one line on stderr holding `expected`.
  void ExpectRefusedInOneLine(const std::vector<std::string>& args, const std::string& expected) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err_.find(expected), std::string::npos) << err_;
    ASSERT_FALSE(err_.empty());
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
  }

  fs::path dir_;
  std::string out_, err_;
  std::string prefix_;  // shell commands run before the tool's, in the same shell
};

TEST_F(TileToolTest, WritesTheHeightsAsA16BitPgmAndTheTextureAsAPng) {
  const std::string pgm = (dir_ / "h.pgm").string(), png = (dir_ / "t.png").string();
  ASSERT_EQ(Run({"--seed", "-119997", "--heights", pgm, "--texture=" + png, "--painter", "cover"}),
            0)
      << err_;
  EXPECT_EQ(err_, "");
  const std::string heights = ReadFile(pgm);
  const std::string header = "P5\n129 129\n65535\n";
  ASSERT_EQ(heights.substr(0, header.size()), header);
  EXPECT_EQ(heights.size(), header.size() + 129 * 129 * 2);
  // The lowest point maps to 0 and the highest to 65535.
  bool sawZero = false, sawTop = false;
  for (size_t i = header.size(); i + 1 < heights.size(); i += 2) {
    const int v = (uint8_t(heights[i]) << 8) | uint8_t(heights[i + 1]);
    sawZero |= v == 0;
    sawTop |= v == 65535;
  }
  EXPECT_TRUE(sawZero && sawTop);
  const std::string texture = ReadFile(png);
  ASSERT_GT(texture.size(), 8u);
  EXPECT_EQ(texture.substr(1, 3), "PNG");
  EXPECT_NE(out_.find("256 x 256"), std::string::npos) << out_;
}

// Every long option in a text: "--png16" from "  --png16 FILE.png ..." or "| `--png16 ...`".
std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> found;
  const std::regex option("(^|[\\s`,])(--[a-z][a-z0-9-]*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    found.insert((*it)[2]);
  return found;
}

// The help's option list (the lines that start with an option) and the README's table for the
// tool (its first column) name the same options; the help gives the ranges and the statuses.
TEST_F(TileToolTest, HelpListsEveryOptionWithItsRangeAsTheReadmesTableDoes) {
  ASSERT_EQ(Run({"--help"}), 0);
  std::string listed;  // the option that starts each line of the list
  std::istringstream lines(out_);
  const std::regex listedOption("^\\s+(-h,)?(--[a-z][a-z0-9-]*)");
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, m, listedOption)) listed += std::string(m[2]) + "\n";
  const std::string readme = ReadFile(README_PATH);
  const size_t from = readme.find("## Taking islands elsewhere");
  ASSERT_NE(from, std::string::npos);
  const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
  std::string table;
  std::istringstream rows(section);
  for (std::string row; std::getline(rows, row);)
    if (row.rfind("| `--", 0) == 0) table += row.substr(0, row.find(" | ", 2)) + "\n";
  const std::set<std::string> inHelp = OptionsIn(listed);
  EXPECT_GE(inHelp.size(), 18u) << listed;
  EXPECT_EQ(inHelp, OptionsIn(table)) << "help:\n" << listed << "README:\n" << table;

  for (const char* shown : {"-2147483648 to 2147483647", "1 to 256", "64 x 64", "65535",
                            "3 --at names a position of open sea"})
    EXPECT_NE(out_.find(shown), std::string::npos) << shown;
  ASSERT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out_, std::string("nesoria_tile ") + cNesoriaVersion + "\n");
}

TEST_F(TileToolTest, BadOptionsGiveOneLineAndStatusTwo) {
  const std::string png = (dir_ / "t.png").string();
  const struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--seed", "12x", "--texture", png}, "12x"},
      {{"--seed", "99999999999", "--texture", png}, "99999999999"},
      {{"--texture"}, "--texture"},
      {{"--painter", "oil", "--texture", png}, "oil"},
      {{"--seed", "3"}, "nothing to write"},
      {{"--world", "x5", "--at", "1,1", "--texture", png}, "x5"},
      {{"--world", "5", "--texture", png}, "--world goes with --at"},
      {{"--seed", "3", "--at", "1,1", "--texture", png}, "cannot be combined"},
      {{"--at", "1,1", "--texture", png, "--camera-path", png}, "give --glb or --for blender"},
      {{"--at", "1,1", "--glb", png, "--camera-path", (dir_ / "none.json").string()}, "none.json"},
  };
  for (const auto& c : cases)
    ExpectRefusedInOneLine(c.args, c.expected);
  EXPECT_FALSE(fs::exists(png));
}

// Files of one export are written all or none: a file that cannot be written leaves the
// earlier export (images and their sidecars) as it was and no new or partial file.
TEST_F(TileToolTest, AFailedWriteWritesNothingNamesTheFileAndKeepsEarlierFiles) {
  const fs::path ok = dir_ / "ok.png", okSidecar = dir_ / "ok.json", good = dir_ / "good.r16";
  ASSERT_EQ(Run({"--at", "1,0", "--png16", ok.string(), "--painter", "default"}), 0) << err_;
  const std::string earlierImage = ReadFile(ok), earlierSidecar = ReadFile(okSidecar);
  const auto names = [&] {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "stdout.txt" && e.path().filename() != "stderr.txt")
        n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  const std::vector<std::string> before = names();
  const std::string missing = (dir_ / "no" / "such" / "dir" / "x.r16").string();
  const std::string texture = (dir_ / "no" / "such" / "dir" / "t.png").string();
  const struct {
    std::vector<std::string> args;
    std::string failed;
    std::string prefix;  // a shell prefix
  } cases[] = {
      {{"--heights", missing}, missing, ""},
      // Another height mapping for ok.png: its old sidecar must not stay beside a new image.
      {{"--at", "1,0", "--height-range", "-20,20", "--painter", "default", "--png16", ok.string(),
        "--r16", missing},
       missing,
       ""},
      // A region's files are written at once: the one that fails is named, none is kept.
      {{"--region", "0,0,1,0", "--jobs", "2", "--images", DATA_DIR, "--png16", ok.string(), "--r16",
        good.string(), "--texture", texture},
       texture,
       ""},
      // A full disk (a file size limit, which the kernel enforces as it would a full disk).
      {{"--at", "1,0", "--painter", "default", "--png16", ok.string(), "--texture",
        (dir_ / "t.png").string()},
       "",
       "trap '' XFSZ; ulimit -f 64; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    prefix_ = c.prefix;
    std::vector<std::string> args = c.args;
    args.push_back("--force");  // ok.png is there: replacing it is what fails
    EXPECT_EQ(Run(args), 1);
    // The last line (a region's progress comes before it) names the file.
    const size_t last = err_.rfind('\n', err_.size() - 2);
    const std::string line = err_.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_NE(line.find(c.failed), std::string::npos) << err_;
    EXPECT_NE(line.find("; nothing written"), std::string::npos) << err_;
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(ReadFile(ok) == earlierImage);
    EXPECT_EQ(ReadFile(okSidecar), earlierSidecar);
  }
}

// The code of a place in the middle of tile (x, z) (frame x runs west), with `settings`.
std::string PlaceOver(int32_t x, int32_t z, const WorldSettings& settings) {
  Place place;
  place.settings = settings;
  place.x = -(float(x) * 128 + 40);
  place.z = float(z) * 128 + 90;
  place.heading = 123;
  return EncodePlace(place, ProgramDefaultSettings());
}

// The program's archipelago, configured and painted as the program does (with `settings` as
// the program applies them: generation settings, then the painter's thresholds, and the
// ambient light set on each tile), for comparing what the tool writes with what the program
// would build.
struct ProgramArchipelago {
  MaterialLibrary library;
  DummyCube frame;
  Camera camera{&frame};
  TerrainRenderer renderer{&frame};
  LandCoverPainter painter;
  NesoriaLandscape land;
  explicit ProgramArchipelago(const std::optional<WorldSettings>& settings = std::nullopt) {
    renderer.SetTileSize(32);
    renderer.SetMaterialLibrary(&library);
    land.SetTerrainRenderer(&renderer);
    ConfigureArchipelago(land);
    if (settings) {
      ApplyGenerationSettings(*settings, land);
      land.SetLandTileAmbientLight(settings->ambient);
    }
    painter.SetImages(LoadLandCoverImages(
        [](const char* name) { return LoadJPGtexture(std::string(DATA_DIR) + "/" + name); }));
    painter.SetThresholds(ArchipelagoCoverThresholds(land));
    land.SetOnDrawTexture(
        [this](BaseRandomHDS& sender, int32_t x, int32_t y, double z, const Vector4f& n) {
          return painter.OnDrawTexture(sender, x, y, z, n);
        });
    land.SetCamera(&camera);
    land.SetGenerationRadius(0);
  }
  ~ProgramArchipelago() { renderer.SetHeightDataSource(nullptr); }
  // The first island and the first open-sea position east of grid position (x0, 0).
  std::pair<int32_t, int32_t> Find(bool island, int32_t x0 = 0) {
    for (int32_t x = x0;; ++x)
      if (land.IsDefaultTile()(x, 0) != island) return {x, 0};
  }
};

// Expects the tool's raw heights (129 x 129 little-endian floats, first map index outer) to be
// the program's tile bit for bit, and its texture (when given) the program's painting: the
// tile's 16 bitmaps side by side, north up (the bitmaps' first rows are their southernmost).
void ExpectTheProgramsTile(ProgramArchipelago& program, const CustomRandomHDS& tile,
                           const std::string& raw, const std::string& png) {
  const std::string bytes = ReadFile(raw);
  ASSERT_EQ(bytes.size(), size_t(129 * 129 * 4));
  size_t i = 0;
  for (int mx = 0; mx <= 128; ++mx)
    for (int my = 0; my <= 128; ++my, i += 4) {
      const uint32_t bits = uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                            uint32_t(uint8_t(bytes[i + 2])) << 16 |
                            uint32_t(uint8_t(bytes[i + 3])) << 24;
      float h;
      std::memcpy(&h, &bits, 4);
      ASSERT_EQ(h, tile.HeightMap()[mx][my]) << mx << "," << my;
    }
  if (png.empty()) return;
  const Bitmap24 image = LoadPngForTest(png);
  ASSERT_EQ(image.Width(), 256);
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) {
      const Bitmap24& part =
          program.library.LibMaterialByName(tile.TileMaterialName(k, j))->TextureImage();
      for (int py = 0; py < 64; py += 7)
        for (int px = 0; px < 64; px += 5)
          ASSERT_EQ(image.Pixel(k * 64 + px, 255 - (j * 64 + py)), part.Pixel(px, py))
              << k << j << " " << px << "," << py;
    }
}

// World 0, another world picked with --world, and near the world's edge (cWorldEdge is
// 16515072 land tiles out): the program's tile there.
TEST_F(TileToolTest, AtAGridPositionWritesExactlyTheProgramsTile) {
  for (const auto& [world, from] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 16515000}}) {
    SCOPED_TRACE(testing::Message() << world << " from " << from);
    ProgramArchipelago program;
    program.land.SetWorldSeed(world);
    const auto [x, z] = program.Find(true, from);
    program.land.Initialize(-(x * 128.0 + 64), z * 128.0 + 64);  // that tile alone
    const CustomRandomHDS& tile = *program.land.LandTiles().at(0);
    ASSERT_EQ(tile.LandTileInfo().x, x);

    const std::string raw = (dir_ / "h.f32").string(), png = (dir_ / "t.png").string();
    const std::string at = std::to_string(x) + "," + std::to_string(z);
    ASSERT_EQ(Run({"--world", std::to_string(world), "--at", at, "--raw", raw, "--texture", png,
                   "--images", DATA_DIR, "--force"}),
              0)
        << err_;
    EXPECT_NE(out_.find(tile.Name()), std::string::npos) << out_;
    ExpectTheProgramsTile(program, tile, raw, png);
  }
}

TEST_F(TileToolTest, AtAPositionOfOpenSeaSaysSoAsTheProgramShowsIt) {
  ProgramArchipelago program;
  const auto [x, z] = program.Find(false);
  const std::string raw = (dir_ / "h.f32").string();
  ASSERT_EQ(Run({"--at", std::to_string(x) + "," + std::to_string(z), "--raw", raw}), 3) << err_;
  EXPECT_NE(out_.find("open sea"), std::string::npos) << out_;
  EXPECT_FALSE(fs::exists(raw));
  // Start-up makes an island on tile (-1, 0) without the density test, but the renderer asks
  // the test first and shows open sea there: so does the tool.
  ASSERT_TRUE(program.land.IsDefaultTile()(-1, 0));
  ASSERT_EQ(Run({"--at", "-1,0", "--raw", raw, "--painter", "default"}), 3) << err_;
  EXPECT_NE(out_.find("open sea"), std::string::npos) << out_;
  EXPECT_FALSE(fs::exists(raw));
  // A place there, where the program starts (the C key's code at start-up).
  Place start;
  start.settings = ProgramDefaultSettings();
  start.x = cStartFrameX;
  start.z = cStartFrameZ;
  const std::string code = EncodePlace(start, ProgramDefaultSettings());
  ASSERT_EQ(Run({"--place", code, "--raw", raw, "--painter", "default"}), 3) << err_;
  EXPECT_NE(out_.find("tile (-1, 0): open sea"), std::string::npos) << out_;
  EXPECT_FALSE(fs::exists(raw));
}

// Reads a whole file of little-endian 16-bit samples.
std::vector<uint16_t> ReadR16(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  std::vector<uint16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  return samples;
}

// A 16-bit greyscale PNG, row by row (stb_image, from Debian's libstb).
std::vector<uint16_t> ReadPng16(const fs::path& path, int& width, int& height) {
  int n = 0;
  stbi_us* data = stbi_load_16(path.string().c_str(), &width, &height, &n, 1);
  if (!data) return {};
  std::vector<uint16_t> samples(data, data + size_t(width) * size_t(height));
  stbi_image_free(data);
  return samples;
}

// Raw float heights, first index x (east) outer, y (north) inner.
std::vector<float> ReadRaw(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  std::vector<float> heights(bytes.size() / 4);
  std::memcpy(heights.data(), bytes.data(), heights.size() * 4);
  return heights;
}

uint16_t Expected16(float h, double lo, double hi) {
  const double v = std::clamp((double(h) - lo) / (hi - lo), 0.0, 1.0);
  return uint16_t(std::lrint(v * 65535.0));
}

nlohmann::json ReadJson(const fs::path& path) { return nlohmann::json::parse(ReadFile(path)); }

TEST_F(TileToolTest, Png16AndR16HoldTheSameNorthUpSamplesOnAFixedRangeAndCountTheClamped) {
  const fs::path png = dir_ / "h.png", r16 = dir_ / "h.r16", raw = dir_ / "h.f32";
  // A narrow range, so that the island's heights and its sea floor are clamped.
  ASSERT_EQ(Run({"--at", "1,0", "--png16", png.string(), "--r16", r16.string(), "--raw",
                 raw.string(), "--height-range", "-5,2.5", "--painter", "default"}),
            0)
      << err_;
  int w = 0, h = 0;
  const std::vector<uint16_t> fromPng = ReadPng16(png, w, h);
  const std::vector<uint16_t> fromR16 = ReadR16(r16);
  ASSERT_EQ(w, 129);
  ASSERT_EQ(h, 129);
  ASSERT_EQ(fromR16.size(), 129u * 129u);
  EXPECT_TRUE(fromPng == fromR16) << "PNG and R16 samples differ";
  // Row 0 is the north edge (map y = 128), column 0 the west edge (map x = 0).
  const std::vector<float> heights = ReadRaw(raw);
  int64_t clamped = 0;
  for (int row = 0; row < 129; ++row)
    for (int col = 0; col < 129; ++col) {
      const float height = heights[size_t(col) * 129 + size_t(128 - row)];
      clamped += height < -5 * 128.0f || height > 2.5f * 128.0f;
      ASSERT_EQ(fromR16[size_t(row) * 129 + size_t(col)], Expected16(height, -640, 320))
          << row << "," << col;
    }
  ASSERT_GT(clamped, 0);
  EXPECT_NE(out_.find(", " + std::to_string(clamped) + " samples clamped"), std::string::npos)
      << out_;
  EXPECT_EQ(ReadJson(dir_ / "h.json")["height_mapping"]["clamped_samples"], clamped);
}

TEST_F(TileToolTest, TheSidecarNamesTheMappingTheScaleTheTileAndTheVersion) {
  const fs::path png = dir_ / "isle.png", tex = dir_ / "isle-texture.png";
  ASSERT_EQ(Run({"--at", "1,0", "--png16", png.string(), "--texture", tex.string(),
                 "--height-range=-50,50", "--painter", "default"}),
            0)
      << err_;
  const nlohmann::json j = ReadJson(dir_ / "isle.json");
  EXPECT_EQ(j["program"], "Nesoria");
  EXPECT_EQ(j["version"], cNesoriaVersion);
  EXPECT_EQ(j["world_seed"], 0);
  EXPECT_EQ(j["tile"]["x"], 1);
  EXPECT_EQ(j["tile"]["z"], 0);
  EXPECT_EQ(j["tile"]["seed"], 1);  // 1 + 0 * 10000
  EXPECT_EQ(j["height_mapping"]["range"], "fixed");
  EXPECT_EQ(j["height_mapping"]["min_property"], -50.0);
  EXPECT_EQ(j["height_mapping"]["max_property"], 50.0);
  // One frame unit is 7 world units; heights are drawn 1:1 with the ground in frame units.
  EXPECT_EQ(j["height_mapping"]["min_world"], -350.0);
  EXPECT_EQ(j["height_mapping"]["max_world"], 350.0);
  EXPECT_EQ(j["cell_size_world"], 7.0);
  EXPECT_EQ(j["samples"]["columns"], 129);
  ASSERT_EQ(j["files"].size(), 1u);
  EXPECT_EQ(j["files"][0]["file"], "isle.png");
  EXPECT_EQ(j["files"][0]["format"], "png16");
  // Tile 1 spans terrain x 128..256: east is -X in the world.
  EXPECT_EQ(j["world_bounds"]["west_x"], -896.0);
  EXPECT_EQ(j["world_bounds"]["east_x"], -1792.0);
  // The texture has a sidecar of its own name, listing it.
  EXPECT_EQ(ReadJson(dir_ / "isle-texture.json")["files"][0]["format"], "texture");
}

// The JSON chunk of a glb file.
nlohmann::json GlbJson(const fs::path& glb) {
  const std::string bytes = ReadFile(glb);
  uint32_t length = 0;
  if (bytes.size() < 20) return {};
  std::memcpy(&length, bytes.data() + 12, 4);
  return nlohmann::json::parse(bytes.substr(20, length));
}

TEST_F(TileToolTest, TheMeshWithACameraPathPassesTheKhronosGltfValidator) {
  const fs::path glb = dir_ / "isle.glb", flight = dir_ / "flight.json";
  // Two keys a second apart over tile (1, 0)'s centre, terrain (192, 64): 7 world units a cell,
  // east -X. The second turns a quarter to the left.
  std::ofstream(flight) << R"({"format": "nesoria-flight", "version": 1,
    "horizontalFieldOfView": 60, "aspectRatio": 1.5, "keys": [
    {"t": 0, "position": [-1344, 300, 448], "orientation": [0, 0, 0, 1]},
    {"t": 1, "position": [-1344, 300, 1148], "orientation": [0, 0.7071068, 0, 0.7071068]}]})";
  ASSERT_EQ(Run({"--at", "1,0", "--glb", glb.string(), "--simplify", "0.01", "--sea", "--images",
                 DATA_DIR, "--camera-path", flight.string()}),
            0)
      << err_;
  EXPECT_NE(out_.find("triangles 32768 before"), std::string::npos) << out_;
  const std::string report = (dir_ / "report.json").string();
  const std::string command = Quoted(NODE_PATH) + " " + Quoted(GLTF_VALIDATE_SCRIPT) + " " +
                              Quoted(glb.string()) + " >" + Quoted(report);
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const nlohmann::json r = nlohmann::json::parse(ReadFile(report));
  const nlohmann::json& issues = r["issues"];
  std::printf("glTF validator %s: %d errors, %d warnings, %d infos, %d hints\n",
              r["validatorVersion"].get<std::string>().c_str(), issues["numErrors"].get<int>(),
              issues["numWarnings"].get<int>(), issues["numInfos"].get<int>(),
              issues["numHints"].get<int>());
  EXPECT_EQ(issues["numErrors"], 0) << issues["messages"].dump(1);
  EXPECT_EQ(r["info"]["materialCount"], 2);  // the island and the sea
  EXPECT_EQ(r["info"]["animationCount"], 1);

  // The camera starts over the mesh's centre, the tile's, and its keys fill the second at 30 a
  // second so that LINEAR follows the replay's curve.
  const nlohmann::json gltf = GlbJson(glb);
  const nlohmann::json& node = gltf["nodes"].back();
  EXPECT_EQ(node["name"], "camera");
  EXPECT_NEAR(node["translation"][0].get<double>(), 0, 1e-3);
  EXPECT_NEAR(node["translation"][1].get<double>(), 300, 1e-3);
  EXPECT_NEAR(node["translation"][2].get<double>(), 0, 1e-3);
  const nlohmann::json& camera = gltf["cameras"][0]["perspective"];
  EXPECT_NEAR(camera["aspectRatio"].get<double>(), 1.5, 1e-9);
  EXPECT_NEAR(camera["yfov"].get<double>(), 2 * std::atan(std::tan(M_PI / 6) / 1.5), 1e-6);
  const nlohmann::json& animation = gltf["animations"][0];
  std::set<std::string> paths;
  for (const nlohmann::json& channel : animation["channels"]) {
    paths.insert(channel["target"]["path"].get<std::string>());
    EXPECT_EQ(channel["target"]["node"], gltf["nodes"].size() - 1);
  }
  EXPECT_EQ(paths, (std::set<std::string>{"translation", "rotation"}));
  const nlohmann::json& times = gltf["accessors"][animation["samplers"][0]["input"].get<int>()];
  EXPECT_EQ(animation["samplers"][0]["interpolation"], "LINEAR");
  EXPECT_EQ(times["count"], 31);
  EXPECT_EQ(times["max"][0], 1.0);
  EXPECT_EQ(ReadJson(dir_ / "isle.json")["mesh"]["camera"]["keys"], 31);
}

TEST_F(TileToolTest, ARegionIsItsSingleTilesJoinedWithEachSeamFromTheTileEastOrNorthOfIt) {
  // Region (0, 0)..(2, 1) holds islands and open sea; all exports share one height range.
  const std::vector<std::string> common = {"--height-range", "-50,50", "--images", DATA_DIR};
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), common.begin(), common.end());
    return Run(args);
  };
  ASSERT_EQ(run({"--region", "0,0,2,1", "--jobs", "2", "--r16", (dir_ / "region.r16").string(),
                 "--texture", (dir_ / "region.png").string()}),
            0)
      << err_;
  const nlohmann::json sidecar = ReadJson(dir_ / "region.json");
  const std::vector<uint16_t> region = ReadR16(dir_ / "region.r16");
  const Bitmap24 regionTexture = LoadPngForTest((dir_ / "region.png").string());
  const int width = 3 * 128 + 1, height = 2 * 128 + 1;
  ASSERT_EQ(region.size(), size_t(width) * height);
  ASSERT_EQ(regionTexture.Width(), 3 * 256);

  // Each island alone, as single exports.
  std::map<std::pair<int, int>, std::vector<uint16_t>> single;
  std::map<std::pair<int, int>, Bitmap24> singleTexture;
  int islands = 0;
  for (const auto& t : sidecar["region"]["tiles"]) {
    if (t["open_sea"]) continue;
    ++islands;
    const int x = t["x"], z = t["z"];
    const fs::path r16 = dir_ / ("tile.r16"), png = dir_ / "tile.png";
    ASSERT_EQ(run({"--at", std::to_string(x) + "," + std::to_string(z), "--r16", r16.string(),
                   "--texture", png.string(), "--force"}),
              0)
        << err_;
    single[{x, z}] = ReadR16(r16);
    singleTexture[{x, z}] = LoadPngForTest(png.string());
  }
  ASSERT_GT(islands, 0);
  ASSERT_LT(islands, 6);  // open sea too
  // Open sea lies at the islands' border depth, -10 property units.
  const uint16_t openSea = Expected16(-10 * 128.0f, -50 * 128.0, 50 * 128.0);

  // Sample (gx, gy) belongs to the tile that holds it without it being that tile's last row or
  // column, except on the region's own east and north edges.
  for (int gy = 0; gy < height; ++gy)
    for (int gx = 0; gx < width; ++gx) {
      const int ti = std::min(gx / 128, 2), tj = std::min(gy / 128, 1);
      const int c = gx - ti * 128, r = gy - tj * 128;
      const uint16_t got = region[size_t(height - 1 - gy) * width + size_t(gx)];
      const auto it = single.find({ti, tj});
      const uint16_t expected =
          it == single.end() ? openSea : it->second[size_t(128 - r) * 129 + size_t(c)];
      ASSERT_EQ(got, expected) << "sample " << gx << "," << gy;
    }
  // The texture: each island's own, in its place, north up.
  for (const auto& [at, texture] : singleTexture)
    for (int y = 0; y < 256; y += 3)
      for (int x = 0; x < 256; x += 3)
        ASSERT_EQ(regionTexture.Pixel(at.first * 256 + x, (1 - at.second) * 256 + y),
                  texture.Pixel(x, y))
            << at.first << "," << at.second << " texel " << x << "," << y;
  // The open sea's texture: the sea image laid over it, bluish everywhere, none left unwritten.
  for (const auto& t : sidecar["region"]["tiles"]) {
    if (!t["open_sea"]) continue;
    const int tx = t["x"], tz = t["z"];
    for (int y = 0; y < 256; y += 5)
      for (int x = 0; x < 256; x += 5) {
        const Color32 c = regionTexture.Pixel(tx * 256 + x, (1 - tz) * 256 + y);
        ASSERT_GT(GetBValue(c), GetRValue(c)) << tx << "," << tz << " texel " << x << "," << y;
      }
  }
}

TEST_F(TileToolTest, RefusesARegionBeyondItsLimitsInOneLineBeforeAnyWork) {
  const std::string png = (dir_ / "r.png").string(), glb = (dir_ / "r.glb").string();
  const struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"--region", "0,0,64,0", "--png16", png}, "65 x 1 tiles; at most 64 x 64"},
      {{"--region", "-5,-70,5,-6", "--png16", png}, "11 x 65 tiles"},
      {{"--region", "0,0,16,0", "--glb", glb}, "17 x 1 tiles; at most 16 x 16 with --glb"},
      {{"--region", "2,0,1,0", "--png16", png}, "X1 must not be below X0"},
      {{"--region", "0,0,1", "--png16", png}, "is not X0,Z0,X1,Z1"},
  };
  for (const auto& c : cases) {
    ExpectRefusedInOneLine(c.args, c.expected);
    EXPECT_EQ(out_, "") << c.expected;
  }
  EXPECT_FALSE(fs::exists(png));
  EXPECT_FALSE(fs::exists(glb));
}

// A value outside an option's range or its names is refused in one line that names them.
TEST_F(TileToolTest, RefusesAValueOutsideAnOptionsChoicesInOneLine) {
  const std::string png = (dir_ / "h.png").string();
  const struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"--seed", "1", "--png16", png, "--jobs", "0"},
       "--jobs: '0' is not a whole number from 1 to 256"},
      {{"--seed", "1", "--png16", png, "--jobs", "257"},
       "'257' is not a whole number from 1 to 256"},
      {{"--seed", "1", "--png16", png, "--jobs", "2x"}, "'2x' is not a whole number from 1 to 256"},
      {{"--seed", "1", "--png16", png, "--painter", "paint"},
       "--painter: 'paint' is not 'program', 'default' or 'cover'"},
      {{"--seed", "1", "--normals", png, "--normal-y", "sideways"},
       "--normal-y: 'sideways' is not 'up' or 'down'"},
  };
  for (const auto& c : cases)
    ExpectRefusedInOneLine(c.args, c.expected);
  EXPECT_FALSE(fs::exists(png));
}

// Every file a directory holds, by name.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = ReadFile(e.path());
  return files;
}

// An export that would replace a file stops before any work, names the file and writes
// nothing; --force replaces.
TEST_F(TileToolTest, AnExistingFileIsReplacedOnlyWithForce) {
  const fs::path out = dir_ / "unity";
  const std::vector<std::string> preset = {"--at",  "1,0",        "--for",    "unity",
                                           "--out", out.string(), "--images", DATA_DIR};
  ASSERT_EQ(Run(preset), 0) << err_;
  std::ofstream(out / "IMPORT.txt") << "mine";
  const std::map<std::string, std::string> before = Files(out);
  const fs::path png = dir_ / "h.png";
  std::ofstream(dir_ / "h.json") << "mine";
  const struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {preset, (out / "heightmap.r16").string()},
      // The sidecar counts too: the PNG itself is new.
      {{"--at", "1,0", "--painter", "default", "--png16", png.string()},
       (dir_ / "h.json").string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 4);
    EXPECT_NE(err_.find(c.named + " exists: give --force"), std::string::npos) << err_;
    EXPECT_EQ(out_, "");  // not even the tile was made
  }
  EXPECT_EQ(Files(out), before);
  EXPECT_FALSE(fs::exists(png));
  std::vector<std::string> forced = preset;
  forced.push_back("--force");
  ASSERT_EQ(Run(forced), 0) << err_;
  EXPECT_NE(ReadFile(out / "IMPORT.txt"), "mine");
}

// A tiled export for Unreal: neighbouring tiles share their edge samples, and the parts of a
// sharded run are exactly the files of a single run.
TEST_F(TileToolTest, TilesShareTheirEdgesAndShardsMakeTheSameFilesAsOneRun) {
  const std::vector<std::string> common = {"--region",       "0,0,1,1", "--for",    "unreal",
                                           "--tile-samples", "127",     "--images", DATA_DIR};
  const auto run = [&](const fs::path& out, std::vector<std::string> more) {
    std::vector<std::string> args = common;
    args.push_back("--out");
    args.push_back(out.string());
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  };
  ASSERT_EQ(run(dir_ / "one", {}), 0) << err_;
  for (const char* shard : {"0/2", "1/2"})
    ASSERT_EQ(run(dir_ / "parts", {"--shard", shard}), 0) << err_;
  // A part beyond the tiles (an array job larger than the export) has nothing to write: it
  // says so, and makes no empty folder.
  EXPECT_EQ(run(dir_ / "none", {"--shard", "30/40"}), 0) << err_;
  EXPECT_NE(err_.find("--shard 30/40: the export has 9 tiles, none of them in part 30"),
            std::string::npos)
      << err_;
  EXPECT_FALSE(fs::exists(dir_ / "none"));
  const std::map<std::string, std::string> one = Files(dir_ / "one");
  EXPECT_EQ(one.size(), 9u * 8 + 2);  // 3 x 3 tiles of 8 files, the sidecar, IMPORT.txt
  const std::map<std::string, std::string> parts = Files(dir_ / "parts");
  ASSERT_EQ(parts.size(), one.size());
  for (const auto& [name, bytes] : one) {
    const auto it = parts.find(name);
    ASSERT_NE(it, parts.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name << " differs";
  }
  // x0_y0 is the north-west tile: its east column is x1_y0's west column, its south row
  // x0_y1's north row.
  int w = 0, h = 0;
  const auto tile = [&](int i, int j) {
    return ReadPng16(
        dir_ / "one" / ("heightmap_x" + std::to_string(i) + "_y" + std::to_string(j) + ".png"), w,
        h);
  };
  const std::vector<uint16_t> nw = tile(0, 0), ne = tile(1, 0), sw = tile(0, 1);
  ASSERT_EQ(w, 127);
  for (int k = 0; k < 127; ++k) {
    ASSERT_EQ(nw[size_t(k) * 127 + 126], ne[size_t(k) * 127]) << "row " << k;
    ASSERT_EQ(nw[size_t(126) * 127 + size_t(k)], sw[size_t(k)]) << "column " << k;
  }
}

TEST_F(TileToolTest, EngineOptionsThatCannotGoTogetherAreRefused) {
  const std::string out = (dir_ / "out").string(), png = (dir_ / "h.png").string();
  const struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"--at", "1,0", "--for", "cryengine", "--out", out}, "'cryengine' is not"},
      {{"--at", "1,0", "--for", "unity"}, "give --out DIR"},
      {{"--at", "1,0", "--out", out, "--png16", png}, "--out goes with --for"},
      {{"--seed", "3", "--for", "unity", "--out", out}, "give --at or --region"},
      {{"--at", "1,0", "--for", "unity", "--out", out, "--png16", png}, "leave out --png16"},
      {{"--at", "1,0", "--for", "unity", "--out", out, "--samples", "500"},
       "--samples 500: unity takes 33, 65"},
      {{"--at", "1,0", "--for", "unreal", "--out", out, "--shard", "3/2"}, "'3/2' is not I/N"},
      {{"--at", "1,0", "--for", "unreal", "--out", out, "--shard", "1/2"},
       "--shard splits a tiled export"},
      {{"--region", "0,0,32,0", "--for", "godot", "--out", out}, "33 x 1 tiles; at most 32 x 32"},
      {{"--at", "1,0", "--png16", png, "--normal-y", "down"}, "--normal-y goes with --normals"},
      {{"--at", "1,0", "--for", "unity", "--out", out, "--painter", "cover"},
       "leave out --painter"},
      // The widest region's width does not fit in 32 bits; a reversed one is no region.
      {{"--region", "-2147483648,0,2147483647,0", "--for", "unity", "--out", out},
       "4294967296 x 1 tiles; at most 32 x 32"},
      {{"--region", "-2147483648,-2147483648,2147483647,2147483647", "--for", "unreal",
        "--tile-samples", "1009", "--out", out},
       "4294967296 x 4294967296 tiles; at most 4096 x 4096"},
      {{"--region", "2,0,1,0", "--for", "unity", "--out", out}, "X1 must not be below X0"},
      {{"--region", "0,5,1,4", "--for", "godot", "--out", out}, "nor Z1 below Z0"},
  };
  for (const auto& c : cases)
    ExpectRefusedInOneLine(c.args, c.expected);
  EXPECT_FALSE(fs::exists(out));
}

// No output, sidecars included, may replace a file the same run reads, whatever --force
// says: such a run is refused before any work, naming both. Names are compared as files:
// through a symbolic link to a folder and a hard link too.
TEST_F(TileToolTest, ARunNeverReplacesAFileItReads) {
  const fs::path flight = dir_ / "flight.json", images = dir_ / "images";
  std::ofstream(flight) << R"({"format": "nesoria-flight", "version": 1, "keys": [
    {"t": 0, "position": [-1344, 300, 448], "orientation": [0, 0, 0, 1]},
    {"t": 1, "position": [-1344, 300, 548], "orientation": [0, 0, 0, 1]}]})";
  fs::create_directory_symlink(dir_, dir_ / "link");
  fs::create_hard_link(flight, dir_ / "linked.json");
  fs::create_directories(images);
  for (const char* image : cLandCoverImageFiles)
    fs::copy_file(fs::path(DATA_DIR) / image, images / image);
  fs::create_directories(dir_ / "out");
  fs::copy_file(flight, dir_ / "out" / "terrain.json");
  const std::string recorded = ReadFile(flight), sea = ReadFile(images / cSeaImage);
  const struct {
    std::vector<std::string> args;
    std::string read, written;
  } cases[] = {
      {{"--at", "1,0", "--glb", (dir_ / "flight.glb").string(), "--camera-path", flight.string()},
       "--camera-path " + flight.string(),
       "it is the sidecar of --glb " + (dir_ / "flight.glb").string()},
      {{"--at", "1,0", "--glb", (dir_ / "link" / "flight.glb").string(), "--camera-path",
        flight.string()},
       "--camera-path",
       "the sidecar of --glb"},
      {{"--at", "1,0", "--glb", (dir_ / "linked.glb").string(), "--camera-path", flight.string()},
       "--camera-path",
       "the sidecar of --glb"},
      {{"--at", "1,0", "--glb", (dir_ / "isle.glb").string(), "--texture",
        (images / cSeaImage).string()},
       std::string("the image ") + cSeaImage + " (--images " + images.string() + ")",
       "--texture " + (images / cSeaImage).string() + " writes it"},
      {{"--at", "1,0", "--for", "blender", "--out", (dir_ / "out").string(), "--camera-path",
        (dir_ / "out" / "terrain.json").string()},
       "--camera-path",
       "--for blender --out " + (dir_ / "out").string() + " writes it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[3]);
    std::vector<std::string> args = c.args;
    for (const char* more : {"--images", "", "--force"})
      args.push_back(*more ? more : images.string());
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err_.find(c.read), std::string::npos) << err_;
    EXPECT_NE(err_.find(c.written), std::string::npos) << err_;
    EXPECT_EQ(out_, "");  // before any work
  }
  EXPECT_EQ(ReadFile(flight), recorded);
  EXPECT_EQ(ReadFile(dir_ / "out" / "terrain.json"), recorded);
  EXPECT_TRUE(ReadFile(images / cSeaImage) == sea);
  EXPECT_FALSE(fs::exists(dir_ / "flight.glb"));
}

// A flight's place names the world it was recorded in: a flight of another world than the
// export's is refused, naming both, or with --force said on the error output and used.
TEST_F(TileToolTest, AFlightOfAnotherWorldIsRefusedUnlessForced) {
  const auto flight = [&](const std::string& place) {
    const fs::path file = dir_ / "flight.json";
    std::ofstream(file) << R"({"format": "nesoria-flight", "version": 1, "place": ")" << place
                        << R"(", "keys": [
      {"t": 0, "position": [-1344, 300, 448], "orientation": [0, 0, 0, 1]},
      {"t": 1, "position": [-1344, 300, 548], "orientation": [0, 0, 0, 1]}]})";
    return file.string();
  };
  PlaceCodeWriter world7;
  world7.Varint(7);
  for (const float f : {16.0f, 16.0f, 6.0f, 0.0f, 0.0f})
    world7.Float(f);
  const std::string seven = flight(PlaceCodeText(world7.bytes));
  const std::string glb = (dir_ / "isle.glb").string();
  const std::vector<std::string> common = {"--glb",         glb,  "--painter", "default",
                                           "--camera-path", seven};
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), common.begin(), common.end());
    return args;
  };
  ExpectRefusedInOneLine(with({"--at", "1,0"}),
                         "--camera-path " + seven +
                             " was recorded in world 7, and the export is of world 0 (the "
                             "default): give --world 7, or --force");
  ExpectRefusedInOneLine(with({"--region", "0,0,1,0", "--world", "3"}),
                         "recorded in world 7, and the export is of world 3: give --world 7");
  ExpectRefusedInOneLine(with({"--place", PlaceOver(1, 0, ProgramDefaultSettings())}),
                         "recorded in world 7, and the export is of world 0 (the place's): give "
                         "--force");
  EXPECT_FALSE(fs::exists(glb));
  ASSERT_EQ(Run(with({"--at", "1,0", "--force"})), 0) << err_;
  EXPECT_NE(err_.find("recorded in world 7, and the export is of world 0 (the default); going on "
                      "(--force)"),
            std::string::npos)
      << err_;
  EXPECT_TRUE(fs::exists(glb));
  // The flight's own world is no mismatch (the tile may be open sea there).
  EXPECT_NE(Run(with({"--at", "1,0", "--world", "7", "--force"})), 2) << err_;
  EXPECT_EQ(err_.find("recorded in world"), std::string::npos) << err_;
  // A place that does not tell its world: refused, or used with --force.
  const std::string broken = flight("N1-0000");
  ExpectRefusedInOneLine({"--at", "1,0", "--glb", glb, "--camera-path", broken},
                         "its place does not tell its world (Place code refused: it is "
                         "malformed (it is too short)): give --force");
}

// Every file under `dir`, by its path there, with its bytes.
std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
  return files;
}

// A place at the program's settings exports exactly what --at and --region export of its world
// (byte for byte, sidecars included): its tile, and with --around the square around it.
TEST_F(TileToolTest, APlaceExportsWhatAtAndRegionExportOfItsWorld) {
  ProgramArchipelago program;
  program.land.SetWorldSeed(5);
  const auto [x, z] = program.Find(true);
  WorldSettings settings = ProgramDefaultSettings();
  settings.worldSeed = 5;
  const std::string code = PlaceOver(x, z, settings);
  const auto grid = [](std::initializer_list<int32_t> v) {
    std::string text;
    for (const int32_t n : v)
      text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
  };
  const struct {
    std::vector<std::string> place, same;  // the options after the source
  } cases[] = {
      {{"--place", code}, {"--world", "5", "--at", grid({x, z})}},
      {{"--place", code, "--around", "1"}, {"--world", "5", "--region", grid({x, z, x, z})}},
      {{"--place", code, "--around", "2"},
       {"--world", "5", "--region", grid({x, z, x + 1, z + 1})}},
      {{"--place", code, "--around", "3"},
       {"--world", "5", "--region", grid({x - 1, z - 1, x + 1, z + 1})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place.back());
    const auto run = [&](std::vector<std::string> args, const fs::path& out) {
      fs::create_directories(out);
      for (const std::string o : {"--png16", "--raw"})
        args.insert(args.end(), {o, (out / ("h" + o.substr(2))).string()});
      args.insert(args.end(), {"--painter", "default"});
      EXPECT_EQ(Run(args), 0) << err_;
    };
    run(c.place, dir_ / "place");
    EXPECT_NE(out_.find("place: world 5, land tile (" + std::to_string(x) + ", " +
                        std::to_string(z) + "), at the program's settings"),
              std::string::npos)
        << out_;
    run(c.same, dir_ / "same");
    const std::map<std::string, std::string> got = FilesIn(dir_ / "place");
    EXPECT_EQ(got.size(), 4u);
    EXPECT_TRUE(got == FilesIn(dir_ / "same"));
    fs::remove_all(dir_ / "place");
    fs::remove_all(dir_ / "same");
  }
  // An engine's folder too.
  ASSERT_EQ(Run({"--place", code, "--for", "godot", "--out", (dir_ / "place").string(), "--images",
                 DATA_DIR}),
            0)
      << err_;
  ASSERT_EQ(Run({"--world", "5", "--at", grid({x, z}), "--for", "godot", "--out",
                 (dir_ / "same").string(), "--images", DATA_DIR}),
            0)
      << err_;
  const std::map<std::string, std::string> got = FilesIn(dir_ / "place");
  EXPECT_GT(got.size(), 8u);
  EXPECT_TRUE(got == FilesIn(dir_ / "same"));
}

// A place with settings of its own: its islands are the program's with those settings (the
// tile made alone, and in a square made on two threads), and unlike the defaults' islands.
TEST_F(TileToolTest, APlaceWithSettingsOfItsOwnMakesTheProgramsIslandsOfThoseSettings) {
  WorldSettings settings = ProgramDefaultSettings();
  settings.worldSeed = 3;
  settings.islandDensity = 0.7f;
  settings.amplitudeMin = 20;
  settings.amplitudeMax = 60;
  settings.roughnessMax = 0.85f;
  settings.erosionRate = 0.6f;
  settings.ambient = 0.8f;
  settings.seaTransparency = 25;
  SetSun(settings, 200, 25);
  ProgramArchipelago program(settings);
  // The first island east of the origin that rises out of the sea by a few units, so that
  // its texture shows more than beaches.
  const CustomRandomHDS* found = nullptr;
  int32_t x = 0;
  const int32_t z = 0;
  for (; x < 64 && !found; ++x) {
    if (program.land.IsDefaultTile()(x, z)) continue;
    program.land.Initialize(-(x * 128.0f + 40), z * 128.0f + 90);
    for (const auto& t : program.land.LandTiles()) {
      float top = -1e9f;
      for (int mx = 0; mx <= 128; ++mx)
        for (int my = 0; my <= 128; ++my)
          top = std::max(top, t->HeightMap()[mx][my] / 128);
      if (t->LandTileInfo().x == x && top > 3) found = t.get();
    }
  }
  ASSERT_TRUE(found);
  --x;
  const CustomRandomHDS& tile = *found;
  const std::string code = PlaceOver(x, z, settings);

  const std::string raw = (dir_ / "h.f32").string(), png = (dir_ / "t.png").string();
  ASSERT_EQ(Run({"--place", code, "--raw", raw, "--texture", png, "--images", DATA_DIR}), 0)
      << err_;
  EXPECT_NE(out_.find("made with the place's own settings"), std::string::npos) << out_;
  ExpectTheProgramsTile(program, tile, raw, png);
  // The sidecar names the settings that differ from the program's, and only those.
  const nlohmann::json own = ReadJson(dir_ / "h.json")["settings"];
  EXPECT_EQ(own["amplitude_max"], 60) << own.dump();
  EXPECT_EQ(own["ambient"], 0.8f) << own.dump();
  EXPECT_NEAR(own["sun_azimuth_degrees"].get<double>(), 200, 1e-3) << own.dump();
  // Density, two amplitudes, roughness, erosion, the sun (three ways), ambient, transparency.
  EXPECT_EQ(own.size(), 10u) << own.dump();
  // The same grid position at the program's settings is another island, or open sea.
  const std::string plain = (dir_ / "plain.f32").string();
  const int status = Run({"--world", "3", "--at", std::to_string(x) + "," + std::to_string(z),
                          "--raw", plain, "--painter", "default"});
  ASSERT_TRUE(status == 0 || status == 3) << err_;
  if (status == 0) {
    EXPECT_FALSE(ReadFile(plain) == ReadFile(raw));
  }

  // In a square made on two threads, the place's tile (south-west of the centre of 2 x 2) holds
  // the program's samples but on its seams with the next tiles east and north.
  const std::string square = (dir_ / "square.f32").string();
  ASSERT_EQ(Run({"--place", code, "--around", "2", "--jobs", "2", "--raw", square, "--painter",
                 "default"}),
            0)
      << err_;
  const std::vector<float> heights = ReadRaw(square);
  ASSERT_EQ(heights.size(), size_t(257 * 257));
  for (int mx = 0; mx < 128; ++mx)
    for (int my = 0; my < 128; ++my)
      ASSERT_EQ(heights[size_t(mx) * 257 + size_t(my)], tile.HeightMap()[mx][my])
          << mx << "," << my;

  // An engine's export maps the heights on the settings' own range: +-60 property units.
  const fs::path godot = dir_ / "godot";
  ASSERT_EQ(Run({"--place", code, "--for", "godot", "--out", godot.string(), "--images", DATA_DIR}),
            0)
      << err_;
  const nlohmann::json sidecar = ReadJson(godot / "terrain.json");
  EXPECT_EQ(sidecar["height_mapping"]["min_world"].get<double>(), -420.0) << sidecar.dump();
  EXPECT_EQ(sidecar["height_mapping"]["max_world"].get<double>(), 420.0) << sidecar.dump();
  EXPECT_EQ(sidecar["settings"], own);
}

// Codes the tool cannot use are refused saying why; so are options naming other tiles or
// another world than the place's.
TEST_F(TileToolTest, RefusesAPlaceCodeItCannotUseAndOptionsThatNameOtherTiles) {
  const std::string png = (dir_ / "h.png").string();
  const std::string code = PlaceOver(1, 0, ProgramDefaultSettings());
  std::string wrongCharacter = code;
  wrongCharacter.back() = wrongCharacter.back() == 'A' ? 'B' : 'A';
  WorldSettings steep = ProgramDefaultSettings();
  steep.amplitudeMax = 200;  // beyond what the panel offers
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"--place", ""}, "--place: Place code refused: it is malformed (it is empty)"},
      {{"--place", "N1-0000"}, "it is malformed (it is too short)"},
      {{"--place", "X" + code}, "it is malformed (a place code begins with N1-)"},
      {{"--place", code + "U"}, "'U' is not one of its characters"},
      {{"--place", wrongCharacter}, "its checksum does not match"},
      {{"--place", "N2-" + code.substr(3)}, "it is from generator version 2"},
      {{"--place", PlaceOver(1, 0, steep)}, "it is malformed (a setting is out of range)"},
      {{"--place", code, "--world", "0"},
       "--place names its own world and tiles: leave out --world"},
      {{"--place", code, "--at", "1,0"}, "leave out --at"},
      {{"--place", code, "--region", "0,0,1,1"}, "leave out --region"},
      {{"--place", code, "--seed", "7"}, "leave out --seed"},
      {{"--around", "3"}, "--around goes with --place"},
      {{"--place", code, "--around", "0"}, "is not a whole number from 1 to 4096"},
      {{"--place", code, "--around", "65"}, "is 65 x 65 tiles; at most 64 x 64"},
      {{"--place", code, "--around", "17", "--glb", (dir_ / "m.glb").string()},
       "at most 16 x 16 with --glb"},
      {{"--place", code, "--around", "33", "--for", "godot", "--out", dir_.string()},
       "at most 32 x 32"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--png16", png});
    if (std::find(args.begin(), args.end(), "--for") != args.end()) args.resize(args.size() - 2);
    ExpectRefusedInOneLine(args, c.expected);
  }
  EXPECT_FALSE(fs::exists(png));
}

// The README's examples of the tool (its list items that start with a command), run as a
// reader would: one after another in one fresh folder, each of them succeeding. The images are
// where the README says the build paints them, build/run/data, which is linked to this build's.
TEST_F(TileToolTest, TheReadmesExamplesRunOneAfterAnotherInOneFolder) {
  const std::string readme = ReadFile(README_PATH);
  const size_t from = readme.find("## Taking islands elsewhere");
  ASSERT_NE(from, std::string::npos);
  const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
  std::vector<std::string> examples;
  std::istringstream lines(section);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("- `nesoria_tile ", 0) == 0)
      examples.push_back(line.substr(3, line.find('`', 3) - 3));
  ASSERT_GE(examples.size(), 4u) << section;
  const fs::path folder = dir_ / "reader";
  fs::create_directories(folder / "build" / "run");
  fs::create_directory_symlink(DATA_DIR, folder / "build" / "run" / "data");
  for (const std::string& example : examples) {
    SCOPED_TRACE(example);
    const std::string command = "cd " + Quoted(folder.string()) + " && " + Quoted(TILE_TOOL_PATH) +
                                example.substr(std::string("nesoria_tile").size()) + " >" +
                                Quoted((dir_ / "stdout.txt").string()) + " 2>" +
                                Quoted((dir_ / "stderr.txt").string());
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "\n"
        << ReadFile(dir_ / "stderr.txt");
  }
}

}  // namespace
}  // namespace nesoria
