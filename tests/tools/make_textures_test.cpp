// Runs the built make_textures program, as the build does.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/jpeg.h"
#include "tools/texture_images.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// Single quotes make the shell take spaces and dollar signs in a path literally.
std::string Quoted(const std::string& text) {
  std::string q = "'";
  q += text;
  q += "'";
  return q;
}

class MakeTexturesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The test's name is part of the path, so two tests of this fixture can run at the same time
    // in separate processes without deleting each other's files.
    dir_ = fs::temp_directory_path() /
           ("nesoria_make_textures_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier run goes first; otherwise an old image could pass for one the
    // tool has just written.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool with `args`; returns its exit status and leaves its error output in err_.
  int Run(const std::vector<std::string>& args) {
    const fs::path errFile = dir_ / "stderr.txt";
    std::string command = Quoted(MAKE_TEXTURES_PATH);
    for (const std::string& arg : args)
      command.append(" ").append(Quoted(arg));
    // Each run truncates the error file, so err_ holds the messages of the latest run only.
    command.append(" 2>").append(Quoted(errFile.string()));
    const int status = std::system(command.c_str());
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    err_ = text.str();
    // std::system returns a wait status, not the exit code, so it has to be unpacked. A program
    // ended by a signal gives -1, which matches neither 0 nor 1 in the tests.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string err_;
};

TEST_F(MakeTexturesTest, WritesTheSevenImagesUnderTheirNames) {
  const fs::path out = dir_ / "new" / "data";  // made by the tool
  ASSERT_EQ(Run({out.string()}), 0) << err_;
  EXPECT_EQ(err_, "");
  for (const TextureImageFile& file : kTextureImageFiles) {
    SCOPED_TRACE(file.fileName);
    const Bitmap24 loaded = LoadJPGtexture((out / file.fileName).string());
    const Bitmap24 painted = MakeTextureImage(file.image);
    ASSERT_EQ(loaded.Width(), kTextureImageSize);
    ASSERT_EQ(loaded.Height(), kTextureImageSize);
    // Close to the painted image: the right picture under the right name, at high quality.
    double diff = 0;
    // The loop runs over the painted bytes and indexes the loaded ones, which is why the sizes are
    // asserted first. The limit is a mean of 4 steps out of 255, so single bytes may be further
    // off.
    for (size_t i = 0; i < painted.Bytes().size(); ++i)
      diff += std::abs(int(loaded.Bytes()[i]) - int(painted.Bytes()[i]));
    EXPECT_LT(diff / double(painted.Bytes().size()), 4.0);
  }
}

TEST_F(MakeTexturesTest, FailsWithOneLineNamingTheProblem) {
  // The temporary stream closes at the end of this statement, so the file exists before the tool
  // runs. As it is a regular file, no directory can be made beneath it.
  std::ofstream(dir_ / "blocker") << "a file where a directory should be";
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {"no directory given", {}, "usage: make_textures <output directory>"},
      {"directory cannot be made", {(dir_ / "blocker" / "data").string()}, "mousse_1.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.args), 1);
    EXPECT_NE(err_.find(c.expected), std::string::npos) << err_;
    // This must come before the next check: for an empty string find gives npos and size() - 1
    // wraps to the same value, so silence would pass as one line.
    ASSERT_FALSE(err_.empty());
    // The first newline is also the last character, so there is exactly one line and it is ended.
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
  }
}

}  // namespace
}  // namespace nesoria
