// Tests of image files: a full disk leaves the earlier file whole; PGM's layout.
#include "platform/image/image_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_dir_test.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;

using ImageFileTest = ScratchDirTest;

// Noise compresses badly, so the images below are far larger than the limit.
Bitmap24 Noise(int side) {
  Bitmap24 b(side, side);
  uint32_t state = 12345;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side * 3; ++x) {
      // A linear congruential generator with a fixed seed, so each run gets the same image. The
      // top byte is used because the low bits of such a generator repeat quickly; the lowest one
      // merely alternates.
      state = state * 1664525u + 1013904223u;
      b.ScanLine(y)[x] = uint8_t(state >> 24);
    }
  return b;
}

std::vector<uint16_t> NoiseSamples(int count) {
  std::vector<uint16_t> s(size_t(count) * size_t(count));
  uint32_t state = 777;
  for (uint16_t& v : s) {
    state = state * 1664525u + 1013904223u;
    v = uint16_t(state >> 16);
  }
  return s;
}

// Each writer, on a full disk: the earlier file stays as it was, no partial or temporary file
// is left, and the error names the file.
TEST_F(ImageFileTest, AFullDiskLeavesTheEarlierFileWholeAndNoPartialFile) {
  const Bitmap24 image = Noise(256);
  const std::vector<uint16_t> samples = NoiseSamples(256);
  const struct {
    const char* name;
    std::function<void(const std::string&)> save;
  } writers[] = {
      {"colour.png", [&](const std::string& p) { SavePng(p, image); }},
      {"heights.png", [&](const std::string& p) { SavePng16(p, 256, 256, samples); }},
      {"heights.pgm", [&](const std::string& p) { SavePgm16(p, 256, 256, samples); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    const fs::path path = dir_ / w.name;
    w.save(path.string());  // the earlier, good file
    const std::string good = Read(path);
    // Guards the test itself: the second save writes the same data, so it is sure to pass the
    // 16384-byte limit.
    ASSERT_GT(good.size(), 65536u);
    {
      const FileSizeLimit full(16384);
      try {
        w.save(path.string());
        ADD_FAILURE() << "a write beyond the limit succeeded";
      } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
      }
    }
    // Compared inside EXPECT_TRUE so that a failure does not print the binary contents.
    EXPECT_TRUE(Read(path) == good) << "the earlier file changed";
    // Files of earlier writers stay in the directory, so the count grows with the index: the
    // second writer (index 1) expects 2 files.
    EXPECT_EQ(Names().size(), size_t(&w - writers + 1)) << ::testing::PrintToString(Names());
  }
}

TEST_F(ImageFileTest, APgmIsItsHeaderAndBigEndianSamples) {
  const std::vector<uint16_t> samples = {0x0102, 0xfffe, 7};
  SavePgm16((dir_ / "a.pgm").string(), 3, 1, samples);
  // The length is given because the data contains a zero byte, where a plain C string would end:
  // 13 bytes of header plus 3 samples of 2 bytes make 19.
  EXPECT_EQ(Read(dir_ / "a.pgm"), std::string("P5\n3 1\n65535\n\x01\x02\xff\xfe\x00\x07", 19));
  // 2 x 2 needs four samples and only three are given. The refusal must not leave a b.pgm behind.
  EXPECT_THROW(SavePgm16((dir_ / "b.pgm").string(), 2, 2, samples), ImageError);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.pgm"});
}

}  // namespace
}  // namespace nesoria
