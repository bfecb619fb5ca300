// Tests of the frames' record: the CSV file and the graph's latest frames.
#include "app/timing/frame_times.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/atomic_file.h"

namespace nesoria {
namespace {

// Checks a frame recorder with and without a CSV file. Given a path, it writes the header on
// construction and the frame lines at Save; without one, it only keeps the latest frames in
// memory. The file tests read the CSV back whole and compare it as text, so column order and
// rounding are pinned too.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test a folder named after it, so tests cannot meet one another's files; clearing it
// first also removes what an aborted run left.
class FrameTimesFile : public ::testing::Test {
protected:
  FrameTimesFile()
      : dir_(std::filesystem::path(::testing::TempDir()) /
             ("nesoria-frame-times-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~FrameTimesFile() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// The header is there from the start (a name that cannot be written is refused then); the
// lines come when the run ends.
TEST_F(FrameTimesFile, OneLineAFrameWrittenWhenSaved) {
  const std::filesystem::path csv = dir_ / "frames.csv";
  FrameTimes times(csv);
  EXPECT_EQ(Read(csv), FrameTimes::cCsvHeader);
  // The number of decimals is fixed: 12.4081 is written as 12.408. A default Detail gives 1.000 in
  // its three columns, and the radius stands before the two counts, precision and scale after
  // them.
  times.Add(1.0, {.ms = 12.4081, .landTilesMade = 0, .texturesUploaded = 0}, Detail{});
  times.Add(1.1, {.ms = 31.5, .landTilesMade = 1, .texturesUploaded = 16}, Detail{.radius = 0.375});
  times.Add(1.2, {.ms = 7}, Detail{.radius = 0, .precision = 1.25, .renderScale = 0.625});
  EXPECT_EQ(times.Frames(), 3);
  times.Save();
  EXPECT_EQ(Read(csv), std::string(FrameTimes::cCsvHeader) +
                           "0,12.408,1.000,0,0,1.000,1.000\n"
                           "1,31.500,0.375,1,16,1.000,1.000\n"
                           "2,7.000,0.000,0,0,1.250,0.625\n");
}

TEST_F(FrameTimesFile, AFileThatCannotBeWrittenIsRefusedAtTheStartNamingIt) {
  // The parent folder is missing, so the constructor itself must throw, before any frame is added.
  const std::filesystem::path csv = dir_ / "no-such-folder" / "frames.csv";
  try {
    FrameTimes times(csv);
    FAIL() << "no error";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find(csv.string()), std::string::npos) << e.what();
  }
}

TEST(FrameTimes, TheGraphKeepsTheLatestFramesOldestFirst) {
  FrameTimes times;  // no file: Save writes nothing
  EXPECT_EQ(times.KeptCount(), 0u);
  const size_t n = FrameTimes::cGraphCapacity + 10;
  // Each frame's time is its own index, so a value names its frame: ten more than fit push out 0
  // to 9, and the oldest kept reads 10.
  for (size_t i = 0; i < n; ++i)
    times.Add(double(i) / 100, {.ms = double(i)}, Detail{});
  ASSERT_EQ(times.KeptCount(), FrameTimes::cGraphCapacity);
  EXPECT_EQ(times.Kept(0).ms, 10);
  EXPECT_EQ(times.Kept(times.KeptCount() - 1).ms, double(n - 1));
  EXPECT_DOUBLE_EQ(times.Kept(times.KeptCount() - 1).endSeconds, double(n - 1) / 100);
  times.Save();
}

}  // namespace
}  // namespace nesoria
