// Runs the built nesoria_tile program.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace nesoria
