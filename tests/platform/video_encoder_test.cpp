// Tests of the video encoder: H.264 MP4 written whole, odd sizes, refusals and errors.
#include "platform/media/video_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// Encodes small synthetic frames into MP4 files and examines what is left on disk. Frame draws the
// pictures, Probe reads a finished file back through ffprobe, and TopLevelBoxes walks the
// container's bytes directly. The fixture gives each test a directory named after it, emptied
// before and after, so that Entries can be compared with an exact listing: the finished file
// alone, an older file unharmed, or nothing.
class VideoEncoderTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("nesoria-video-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An interrupted run may have left files here, and create_directories would accept the old
    // directory with its contents, which would upset the exact listings.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Names in the directory, hidden temporary files included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // The iteration order is unspecified, so comparing the result with a fixed list works only for
    // a directory of at most one entry, as in the tests here.
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
};

// A frame that changes from one index to the next: a gradient that slides.
Bitmap24 Frame(int width, int height, int index) {
  // The casts wrap modulo 256: red at x = 63 is 252 in frame 0 and 260 - 256 = 4 in frame 1.
  Bitmap24 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y, RGB(uint8_t(x * 4 + index * 8), uint8_t(y * 4), uint8_t(index * 20)));
  return b;
}

// ffprobe's key=value lines for the first video stream, with its frames counted.
std::map<std::string, std::string> Probe(const fs::path& file) {
  // With -count_frames ffprobe reads through the stream, so nb_read_frames is a real count and not
  // a figure from the header. The redirection brings error text into the same pipe, where the loop
  // below collects it.
  const std::string command = std::string(FFPROBE) +
                              " -v error -select_streams v:0 -count_frames -show_entries "
                              "stream=codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate "
                              "-of default=noprint_wrappers=1 '" +
                              file.string() + "' 2>&1";
  std::map<std::string, std::string> values;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty map makes the at() calls of the tests throw, so a probe that could not start still
  // fails the test.
  if (!pipe) return values;
  std::array<char, 256> line{};
  while (fgets(line.data(), int(line.size()), pipe)) {
    std::string text(line.data());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    // Splits at the first equals sign, so r_frame_rate=10/1 becomes a key and its value; text
    // without one is gathered under "error".
    const auto eq = text.find('=');
    if (eq == std::string::npos)
      values["error"] += text;
    else
      values[text.substr(0, eq)] = text.substr(eq + 1);
  }
  pclose(pipe);
  return values;
}

// The top-level MP4 boxes in file order.
std::vector<std::string> TopLevelBoxes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> boxes;
  for (;;) {
    unsigned char header[8];
    if (!in.read(reinterpret_cast<char*>(header), 8)) break;
    // A box starts with its size as a big-endian 32-bit number that includes the header, followed
    // by four characters of type.
    uint64_t size = uint64_t(header[0]) << 24 | uint64_t(header[1]) << 16 |
                    uint64_t(header[2]) << 8 | header[3];
    boxes.emplace_back(reinterpret_cast<char*>(header) + 4, 4);
    // Below 8 this wraps around, but the value is not used then: size 1 replaces it and the other
    // small sizes leave the loop.
    uint64_t skip = size - 8;
    // Size 1 announces a 64-bit size after the type, which makes the header 16 bytes long.
    if (size == 1) {
      unsigned char large[8];
      if (!in.read(reinterpret_cast<char*>(large), 8)) break;
      size = 0;
      for (unsigned char c : large)
        size = size << 8 | c;
      skip = size - 16;
    } else if (size < 8) {
      // Size 0 means that the box runs to the end of the file, so nothing can follow it; its name
      // is already in the list.
      break;
    }
    // A jump to or past the end makes the next header read fail, which ends the loop.
    in.seekg(std::streamoff(skip), std::ios::cur);
  }
  return boxes;
}

TEST_F(VideoEncoderTest, WritesH264Yuv420pMp4WithEveryFrameAndTheIndexInFront) {
  const fs::path file = dir_ / "clip.mp4";
  {
    VideoEncoder video(file, {.width = 64, .height = 48, .fps = 10});
    for (int i = 0; i < 13; ++i)
      video.AddFrame(Frame(64, 48, i));
    EXPECT_FALSE(fs::exists(file)) << "the final name appears only when finished";
    video.Finish();
    EXPECT_TRUE(video.Finished());
  }
  const auto probe = Probe(file);
  // The message is evaluated only when the check fails, that is when the key exists, so at() does
  // not throw here on success.
  EXPECT_EQ(probe.count("error"), 0u) << probe.at("error");
  EXPECT_EQ(probe.at("codec_name"), "h264");
  EXPECT_EQ(probe.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(probe.at("width"), "64");
  EXPECT_EQ(probe.at("height"), "48");
  EXPECT_EQ(probe.at("nb_read_frames"), "13");
  EXPECT_EQ(probe.at("r_frame_rate"), "10/1");
  const auto boxes = TopLevelBoxes(file);
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  // Both have to be found before their order means anything, since a missing box would compare as
  // the end position.
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov, mdat) << "faststart: the index comes before the media data";
  EXPECT_EQ(Entries(), std::vector<std::string>{"clip.mp4"}) << "no temporary file is left";
}

TEST_F(VideoEncoderTest, OddSizesAreRoundedDownToEven) {
  struct Case {
    int width, height, evenWidth, evenHeight;
  };
  // Rounding 1 down would give 0, so 2 is the smallest size: 65x49 becomes 64x48, but 1x1 becomes
  // 2x2.
  for (const Case c : {Case{65, 49, 64, 48}, Case{1, 1, 2, 2}, Case{2, 3, 2, 2}}) {
    const fs::path file = dir_ / ("odd-" + std::to_string(c.width) + ".mp4");
    VideoEncoder video(file, {.width = c.width, .height = c.height, .fps = 5});
    EXPECT_EQ(video.Width(), c.evenWidth);
    EXPECT_EQ(video.Height(), c.evenHeight);
    // Adding 2 keeps the width clear of both the asked and the rounded size, 67 against 65 and 64.
    // The refusal must leave the encoder usable for the right frame that follows.
    EXPECT_THROW(video.AddFrame(Frame(c.width + 2, c.height, 0)), std::invalid_argument);
    video.AddFrame(Frame(c.evenWidth, c.evenHeight, 0));
    video.Finish();
    const auto probe = Probe(file);
    EXPECT_EQ(probe.at("width"), std::to_string(c.evenWidth));
    EXPECT_EQ(probe.at("height"), std::to_string(c.evenHeight));
  }
}

TEST_F(VideoEncoderTest, AbandonLeavesNoFileAndAnOldOneUntouched) {
  const fs::path file = dir_ / "kept.mp4";
  // The temporary stream closes at the end of the statement, so the old contents are on disk
  // before an encoder is given the same name.
  std::ofstream(file) << "an older video";
  {
    VideoEncoder video(file, {.width = 32, .height = 32, .fps = 10});
    video.AddFrame(Frame(32, 32, 0));
    video.Abandon();
    video.Abandon();  // twice is harmless
  }
  {
    // Dropped without Finish: the same.
    VideoEncoder video(file, {.width = 32, .height = 32, .fps = 10});
    video.AddFrame(Frame(32, 32, 0));
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"kept.mp4"});
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "an older video");
}

TEST_F(VideoEncoderTest, AVideoWithoutFramesIsRefusedAndLeavesNothing) {
  const fs::path file = dir_ / "empty.mp4";
  VideoEncoder video(file, {.width = 32, .height = 32, .fps = 10});
  try {
    video.Finish();
    FAIL() << "a video without frames was finished";
  } catch (const VideoError& e) {
    EXPECT_NE(std::string(e.what()).find("no frames"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  // The encoder is still alive here, so it is the failed Finish itself, not the destructor, that
  // has to clear the temporary file away.
  EXPECT_TRUE(Entries().empty());
}

TEST_F(VideoEncoderTest, RefusesSettingsItCannotTake) {
  // Each row has a single bad field and leaves the others valid or at their defaults, so a refusal
  // can be traced to that field.
  const VideoSettings bad[] = {
      {.width = 0, .height = 32},
      {.width = 32, .height = -2},
      {.width = 9000, .height = 32},
      {.width = 32, .height = 32, .fps = 0},
      {.width = 32, .height = 32, .fps = 241},
      {.width = 32, .height = 32, .fps = 30, .crf = -1},
      {.width = 32, .height = 32, .fps = 30, .crf = 52},
  };
  for (const VideoSettings& s : bad)
    EXPECT_THROW(VideoEncoder(dir_ / "bad.mp4", s), std::invalid_argument)
        << s.width << "x" << s.height << " fps " << s.fps << " crf " << s.crf;
  EXPECT_TRUE(Entries().empty());
}

TEST_F(VideoEncoderTest, AFolderThatIsNotThereIsNamedInTheError) {
  const fs::path file = dir_ / "missing" / "clip.mp4";
  try {
    // The settings are fine, so the error has to be a VideoError about the path, thrown from the
    // constructor already and not from the first frame.
    VideoEncoder video(file, {.width = 32, .height = 32});
    FAIL() << "opened a video in a missing folder";
  } catch (const VideoError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace nesoria
