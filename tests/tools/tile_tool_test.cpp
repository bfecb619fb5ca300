// Runs the built nesoria_tile program.
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/land_cover_painter.h"
#include "platform/camera.h"
#include "platform/dummy_cube.h"
#include "platform/material_library.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/texture_synthesis.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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
    std::string command = Quoted(TILE_TOOL_PATH);
    for (const std::string& arg : args)
      command.append(" ").append(Quoted(arg));
    command.append(" >").append(Quoted((dir_ / "stdout.txt").string()));
    command.append(" 2>").append(Quoted((dir_ / "stderr.txt").string()));
    const int status = std::system(command.c_str());
    out_ = ReadFile(dir_ / "stdout.txt");
    err_ = ReadFile(dir_ / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string out_, err_;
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

TEST_F(TileToolTest, HelpDescribesTheHeightMapping) {
  ASSERT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.find("--seed"), std::string::npos);
  EXPECT_NE(out_.find("65535"), std::string::npos);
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
      {{"--help=yes"}, "--help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_NE(err_.find(c.expected), std::string::npos) << err_;
    ASSERT_FALSE(err_.empty());
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
  }
  EXPECT_FALSE(fs::exists(png));
}

TEST_F(TileToolTest, AFileThatCannotBeWrittenGivesStatusOne) {
  const std::string where = (dir_ / "no" / "such" / "dir" / "h.pgm").string();
  EXPECT_EQ(Run({"--heights", where}), 1);
  EXPECT_NE(err_.find(where), std::string::npos) << err_;
}

// The program's archipelago, configured and painted as the program does, for comparing what
// the tool writes with what the program would build.
struct ProgramArchipelago {
  MaterialLibrary library;
  DummyCube frame;
  Camera camera{&frame};
  TerrainRenderer renderer{&frame};
  LandCoverPainter painter;
  NesoriaLandscape land;
  ProgramArchipelago() {
    renderer.SetTileSize(32);
    renderer.SetMaterialLibrary(&library);
    land.SetTerrainRenderer(&renderer);
    ConfigureArchipelago(land);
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
  // The first island and the first open-sea position east of the origin.
  std::pair<int32_t, int32_t> Find(bool island) {
    for (int32_t x = 0;; ++x)
      if (land.IsDefaultTile()(x, 0) != island) return {x, 0};
  }
};

// World 0, and another world picked with --world: the program's tile of that world.
TEST_F(TileToolTest, AtAGridPositionWritesExactlyTheProgramsTile) {
  for (const int32_t world : {0, 5}) {
    SCOPED_TRACE(world);
    ProgramArchipelago program;
    program.land.SetWorldSeed(world);
    const auto [x, z] = program.Find(true);
    program.land.Initialize(-(x * 128.0f + 64), z * 128.0f + 64);  // that tile alone
    const CustomRandomHDS& tile = *program.land.LandTiles().at(0);
    ASSERT_EQ(tile.LandTileInfo().x, x);

    const std::string raw = (dir_ / "h.f32").string(), png = (dir_ / "t.png").string();
    const std::string at = std::to_string(x) + "," + std::to_string(z);
    ASSERT_EQ(Run({"--world", std::to_string(world), "--at", at, "--raw", raw, "--texture", png,
                   "--images", DATA_DIR}),
              0)
        << err_;
    EXPECT_NE(out_.find(tile.Name()), std::string::npos) << out_;
    // Raw heights: 129 x 129 little-endian floats, first map index outer, bit for bit.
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
    // The texture, painted by the program's painter: the tile's 16 bitmaps side by side.
    const Bitmap24 image = LoadPngForTest(png);
    ASSERT_EQ(image.Width(), 256);
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        const Bitmap24& part =
            program.library.LibMaterialByName(tile.TileMaterialName(k, j))->TextureImage();
        for (int py = 0; py < 64; py += 7)
          for (int px = 0; px < 64; px += 5)
            ASSERT_EQ(image.Pixel(k * 64 + px, j * 64 + py), part.Pixel(px, py))
                << k << j << " " << px << "," << py;
      }
  }
}

TEST_F(TileToolTest, AtAPositionOfOpenSeaSaysSoAndWritesNothing) {
  ProgramArchipelago program;
  const auto [x, z] = program.Find(false);
  const std::string raw = (dir_ / "h.f32").string();
  ASSERT_EQ(Run({"--at", std::to_string(x) + "," + std::to_string(z), "--raw", raw}), 0) << err_;
  EXPECT_NE(out_.find("open sea"), std::string::npos) << out_;
  EXPECT_FALSE(fs::exists(raw));
}

}  // namespace
}  // namespace nesoria
