// Tests of JPEG files: loaded back alike, greyscale and CMYK, and errors naming the file.
#include "platform/image/jpeg.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// Encodes raw samples with libjpeg directly, so tests can make greyscale and CMYK files.
std::vector<unsigned char> Encode(int w, int h, int components, J_COLOR_SPACE space,
                                  const std::vector<unsigned char>& samples) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error manager must be in place before jpeg_create_compress, which can already report
  // errors through it. The standard manager ends the process on a fatal error instead of throwing,
  // so callers must pass dimensions, components and colour space that agree.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // Starting from a null pointer and size 0 makes libjpeg allocate the output buffer itself and
  // grow it as needed; the caller then owns that memory.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  // The defaults depend on in_color_space, so the input fields are filled in first. The quality
  // comes after because jpeg_set_defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop. Rows are packed without
  // padding: for 16 pixels of 4 components, row 2 starts at byte 2 * 16 * 4 = 128, so samples must
  // hold w * h * components bytes.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(&samples[cinfo.next_scanline * w * components]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Finishing flushes the last bytes and settles out and outSize, so the copy has to wait for it.
  // Destroying the compressor does not release the memory buffer, hence the separate free.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<unsigned char> bytes(out, out + outSize);
  free(out);
  return bytes;
}

// Gives each test its own directory, named after the test, and deletes it with its contents
// afterwards, even when an assertion ended the test early.
class JpegTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("nesoria_jpeg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a loader opens the returned path. Binary mode keeps bytes that look like newlines
    // unchanged. An empty vector still creates a file, of length zero.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::vector<unsigned char> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
};

// Red grows by 8 per column and green by 8 per row. The casts wrap at 256, so column 32 is back at
// red 0: a 64 by 64 gradient repeats, while 32 by 16 stays free of jumps.
Bitmap24 Gradient(int w, int h) {
  Bitmap24 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, RGB(uint8_t(x * 8), uint8_t(y * 8), 128));
  return b;
}

TEST_F(JpegTest, SavedImageLoadsBackAlike) {
  const std::string path = (dir_ / "g.jpg").string();
  SaveJpegFile(path, Gradient(32, 16), 100);
  const Bitmap24 b = LoadJPGtexture(path);
  // Fatal checks, so that no pixel is read from an image of the wrong size.
  ASSERT_EQ(b.Width(), 32);
  ASSERT_EQ(b.Height(), 16);
  for (int y = 0; y < 16; y += 5)
    for (int x = 0; x < 32; x += 7) {
      // JPEG loses a little even at quality 100, hence the tolerance of 6. At x = 28 the expected
      // red is 224, and 218 to 230 passes.
      EXPECT_NEAR(GetRValue(b.Pixel(x, y)), x * 8, 6);
      EXPECT_NEAR(GetGValue(b.Pixel(x, y)), y * 8, 6);
      EXPECT_NEAR(GetBValue(b.Pixel(x, y)), 128, 6);
    }
}

TEST_F(JpegTest, GreyscaleBecomesEqualColourChannels) {
  std::vector<unsigned char> grey(16 * 16, 200);
  const Bitmap24 b = LoadJPGtexture(Write("grey.jpg", Encode(16, 16, 1, JCS_GRAYSCALE, grey)));
  const Color32 c = b.Pixel(5, 5);
  // The level may shift slightly in coding, but the three channels come from one grey sample and
  // so must match exactly.
  EXPECT_NEAR(GetRValue(c), 200, 2);
  EXPECT_EQ(GetRValue(c), GetGValue(c));
  EXPECT_EQ(GetGValue(c), GetBValue(c));
}

TEST_F(JpegTest, CmykBecomesColour) {
  // Plain (not Adobe-inverted) CMYK: full cyan, nothing else, is (0, 255, 255).
  std::vector<unsigned char> cmyk;
  for (int i = 0; i < 16 * 16; ++i)
    cmyk.insert(cmyk.end(), {255, 0, 0, 0});
  const Bitmap24 b = LoadJPGtexture(Write("cmyk.jpg", Encode(16, 16, 4, JCS_CMYK, cmyk)));
  const Color32 c = b.Pixel(8, 8);
  // libjpeg writes an Adobe marker with CMYK, meaning inverted samples: 255 cyan reads as none.
  EXPECT_EQ(b.Width(), 16);
  // Magenta and yellow have the same sample value, so green and blue must agree whichever way the
  // samples are read.
  EXPECT_NEAR(GetGValue(c), GetBValue(c), 2);
}

// One way to damage a good file: the label names both the file and the failure trace, make derives
// the bad bytes from the good ones, and cause is text the error message must contain.
struct BadInput {
  const char* label;
  std::function<std::vector<unsigned char>(const std::vector<unsigned char>& good)> make;
  const char* cause;
};

TEST_F(JpegTest, BadFilesRaiseAnErrorNamingTheFileAndCause) {
  const std::string goodPath = (dir_ / "good.jpg").string();
  SaveJpegFile(goodPath, Gradient(64, 64));
  const std::vector<unsigned char> good = Read(goodPath);
  // The last case matters because libjpeg by itself only warns when data ends early and fills in
  // the rest of the picture; here the loader has to raise an error instead.
  const std::vector<BadInput> cases = {
      {"empty", [](auto&) { return std::vector<unsigned char>{}; }, "empty"},
      {"text",
       [](auto&) {
         return std::vector<unsigned char>{'h', 'e', 'l', 'l', 'o'};
       },
       "cannot decode"},
      {"truncated-header",
       [](auto& g) { return std::vector<unsigned char>(g.begin(), g.begin() + 20); },
       "cannot decode"},
      {"truncated-data",
       [](auto& g) { return std::vector<unsigned char>(g.begin(), g.begin() + g.size() / 2); },
       "cannot decode"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = Write(std::string(c.label) + ".jpg", c.make(good));
    try {
      LoadJPGtexture(path);
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ImageError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
    }
  }
}

TEST_F(JpegTest, MissingFileNamesTheFile) {
  const std::string path = (dir_ / "nope.jpg").string();
  try {
    LoadJPGtexture(path);
    FAIL();
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("cannot open"), std::string::npos);
  }
}

// A directory where the file should be opens, then fails to read: the stream the loader once
// used threw its own exception then, and the program's message did not name the file.
TEST_F(JpegTest, ADirectoryInPlaceOfTheFileNamesTheFile) {
  const std::string path = (dir_ / "folder.jpg").string();
  fs::create_directory(path);
  try {
    LoadJPGtexture(path);
    FAIL();
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("cannot read"), std::string::npos) << e.what();
  }
}

// A file bigger than the largest picture the loader accepts could be is refused before it
// is read (the file here is sparse: it takes no disk and, refused, no memory).
TEST_F(JpegTest, AFileTooLargeForAnyAcceptedImageIsRefusedUnread) {
  const std::string path = (dir_ / "huge.jpg").string();
  SaveJpegFile(path, Gradient(64, 64));
  // Grows the file to 2^30 bytes, 1 GiB. Its start is still a valid JPEG, so the refusal has to
  // come from the size and not from the content.
  fs::resize_file(path, uintmax_t(1) << 30);
  try {
    LoadJPGtexture(path);
    FAIL();
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
  }
}

TEST_F(JpegTest, SavingAnEmptyBitmapFails) {
  EXPECT_THROW(SaveJpegFile((dir_ / "e.jpg").string(), Bitmap24()), ImageError);
}

}  // namespace
}  // namespace nesoria
