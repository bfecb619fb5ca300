// The program end to end: the built `nesoria` started as a user would, in a directory holding
// its seven images, under the test's X server. Each run is a few seconds. Bad images are
// bad_image_e2e_test.cpp's, closing during generation closing_e2e_test.cpp's.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/program_runner.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace nesoria {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

class Png {
public:
  explicit Png(const fs::path& p) { data_ = stbi_load(p.c_str(), &w_, &h_, nullptr, 3); }
  ~Png() { stbi_image_free(data_); }
  bool Ok() const { return data_ != nullptr; }
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgb At(int x, int y) const {
    const unsigned char* p = data_ + (size_t(y) * w_ + x) * 3;
    return {p[0], p[1], p[2]};
  }

private:
  unsigned char* data_ = nullptr;
  int w_ = 0, h_ = 0;
};

bool Near(Rgb c, int r, int g, int b, int tolerance) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
         std::abs(c.b - b) <= tolerance;
}

TEST(NesoriaProgram, AScreenshotShowsSkyFogSeaLandAndTheBar) {
  const fs::path shot =
      fs::temp_directory_path() / ("nesoria_shot_" + std::to_string(getpid()) + ".png");
  // Turned left, the camera faces the nearest islands.
  const RunResult r =
      RunNesoria(DATA_DIR, {"--turn", "-90", "--screenshot", shot.string(), "--frames", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  Png png(shot);
  ASSERT_TRUE(png.Ok());
  EXPECT_EQ(png.Width(), 626);
  EXPECT_EQ(png.Height(), 513);

  // The bar: 25 light grey rows at the bottom, with dark text in it.
  int barGrey = 0, barDark = 0;
  for (int y = 513 - 25; y < 513; ++y)
    for (int x = 0; x < 626; ++x) {
      const Rgb c = png.At(x, y);
      barGrey += Near(c, 240, 240, 240, 4);
      barDark += c.r < 100 && c.g < 100 && c.b < 100;
    }
  EXPECT_GT(barGrey, 626 * 25 * 8 / 10);
  EXPECT_GT(barDark, 20) << "no camera position in the bar";

  // The view: sky or fog at the top, sea and land below the horizon.
  int sky = 0, sea = 0, land = 0;
  const int viewHeight = 513 - 25;
  for (int y = 0; y < viewHeight; ++y)
    for (int x = 0; x < 626; ++x) {
      const Rgb c = png.At(x, y);
      if (Near(c, 166, 202, 240, 6) || Near(c, 177, 224, 252, 6)) {
        sky += y < viewHeight / 4;
      } else if (y > viewHeight / 2) {
        if (c.b > c.r + 30 && c.b >= c.g)
          ++sea;
        else if (c.g >= c.b || c.r >= c.b)
          ++land;
      }
    }
  const int quarter = 626 * viewHeight / 4;
  EXPECT_GT(sky, quarter * 9 / 10) << "the top of the view is not sky or fog";
  EXPECT_GT(sea, 626 * 100) << "no sea";
  EXPECT_GT(land, 300) << "no land";
  fs::remove(shot);
}

// --images: started anywhere (here from an empty folder), the program reads its images from
// the folder named and shows what it shows when started beside them: the same first frame,
// byte for byte (a place code fixes the sea's motion to the first frame).
TEST(NesoriaProgram, ImagesAreReadFromTheFolderGiven) {
  const fs::path elsewhere =
      fs::temp_directory_path() / ("nesoria_elsewhere_" + std::to_string(getpid()));
  fs::remove_all(elsewhere);
  fs::create_directories(elsewhere);
  const std::string code = "N1-1R00102100080G8003040000GX1G0000G16HDGRP";
  std::string pictures[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path shot = elsewhere / ("shot-" + std::to_string(run) + ".png");
    std::vector<std::string> args{"--place", code,           "--size",
                                  "160x120", "--screenshot", shot.string()};
    if (run == 1) {
      args.push_back("--images");
      args.push_back(DATA_DIR);
    }
    const RunResult r = RunNesoria(run == 0 ? fs::path(DATA_DIR) : elsewhere, args);
    ASSERT_EQ(r.status, 0) << r.err;
    pictures[run] = Slurp(shot);
  }
  EXPECT_FALSE(pictures[0].empty());
  EXPECT_EQ(pictures[0], pictures[1]);
  fs::remove_all(elsewhere);
}

TEST(NesoriaProgram, AGivenSizeIsTheWindowsAndTheScreenshotsSize) {
  const fs::path shot =
      fs::temp_directory_path() / ("nesoria_sized_" + std::to_string(getpid()) + ".png");
  const RunResult r = RunNesoria(DATA_DIR, {"--size", "800x600", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  Png png(shot);
  ASSERT_TRUE(png.Ok());
  EXPECT_EQ(png.Width(), 800);
  EXPECT_EQ(png.Height(), 600);
  // The bar still 25 rows at the bottom, across the whole width.
  EXPECT_TRUE(Near(png.At(799, 599 - 3), 240, 240, 240, 4));
  EXPECT_FALSE(Near(png.At(799, 599 - 30), 240, 240, 240, 4));
  fs::remove(shot);
}

TEST(NesoriaProgram, OptionsHelpVersionAndErrors) {
  RunResult r = RunNesoria(DATA_DIR, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--screenshot"), std::string::npos);
  r = RunNesoria(DATA_DIR, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("nesoria ") + NESORIA_VERSION + "\n");
  const struct {
    std::vector<std::string> args;
    const char* named;
  } bad[] = {{{"--warp-speed"}, "--warp-speed"},
             {{"--seed", "abc"}, "--seed"},
             {{"--start", "1"}, "--start"},
             {{"--start", "a,b"}, "--start"},
             {{"--start", "3e9,0"}, "--start"}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.args.back());
    r = RunNesoria(DATA_DIR, c.args, ProgramDisplay::Absent);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Another world is another picture from the same place.
TEST(NesoriaProgram, AnotherWorldSeedShowsAnotherWorld) {
  std::vector<std::vector<Rgb>> pictures;
  for (const char* seed : {"0", "5"}) {
    SCOPED_TRACE(seed);
    const fs::path shot = fs::temp_directory_path() / ("nesoria_world_" + std::string(seed) + "_" +
                                                       std::to_string(getpid()) + ".png");
    const RunResult r = RunNesoria(DATA_DIR, {"--seed", seed, "--turn", "-90", "--screenshot",
                                              shot.string(), "--frames", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    Png png(shot);
    ASSERT_TRUE(png.Ok());
    std::vector<Rgb>& view = pictures.emplace_back();
    for (int y = 0; y < png.Height() - 25; ++y)
      for (int x = 0; x < png.Width(); ++x)
        view.push_back(png.At(x, y));
    fs::remove(shot);
  }
  int differing = 0;
  for (size_t i = 0; i < pictures[0].size(); ++i)
    differing += !Near(pictures[0][i], pictures[1][i].r, pictures[1][i].g, pictures[1][i].b, 8);
  EXPECT_GT(differing, int(pictures[0].size() / 20)) << "the two worlds look alike";
}

// --frame-times: a line a frame, numbered, with the detail and render scale it was drawn with
// (pinned here, the scale below 1 so the view is drawn smaller and scaled up);
// a file that cannot be written ends the run at once, naming it.
TEST(NesoriaProgram, FrameTimesAreWrittenALineAFrame) {
  const fs::path csv =
      fs::temp_directory_path() / ("nesoria_frames_" + std::to_string(getpid()) + ".csv");
  const RunResult r = RunNesoria(DATA_DIR, {"--autopilot", "1", "--detail", "0.5", "--render-scale",
                                            "0.75", "--frame-times", csv.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(csv);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "frame,ms,detail,tiles_adopted,textures_uploaded,precision,render_scale");
  long n = 0;
  while (std::getline(in, line)) {
    long index = -1, tiles = -1, textures = -1;
    double ms = -1, detail = -1, precision = -1, scale = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%ld,%lf,%lf,%ld,%ld,%lf,%lf", &index, &ms, &detail, &tiles,
                          &textures, &precision, &scale),
              7)
        << line;
    EXPECT_EQ(index, n++);
    EXPECT_GE(ms, 0);
    EXPECT_EQ(detail, 0.5);
    EXPECT_EQ(precision, 1);
    EXPECT_EQ(scale, 0.75);
  }
  long frames = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "frames %ld", &frames), 1) << r.out;
  EXPECT_GE(n, frames);  // every frame of the flight (the report leaves out the first)
  fs::remove(csv);

  const fs::path nowhere = fs::temp_directory_path() / "nesoria-no-such-folder" / "f.csv";
  const RunResult bad =
      RunNesoria(DATA_DIR, {"--autopilot", "1", "--frame-times", nowhere.string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find(nowhere.string()), std::string::npos) << bad.err;
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}

TEST(NesoriaProgram, TheAutopilotFliesAndReportsItsFigures) {
  const RunResult r = RunNesoria(DATA_DIR, {"--autopilot", "1.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  long frames = 0, tiles = 0, over = 0;
  double mean = 0, p99 = 0, longest = 0, share = 0, mib = 0;
  const int read =
      std::sscanf(r.out.c_str(),
                  "frames %ld, mean %lf ms, p99 %lf ms, longest %lf ms, over 16.7 ms "
                  "%ld (%lf %%), land tiles generated %ld, peak resident memory %lf MiB",
                  &frames, &mean, &p99, &longest, &over, &share, &tiles, &mib);
  ASSERT_EQ(read, 8) << r.out;
  // The figures' line, then the place code of the last frame.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_NE(r.out.find("\nplace: N1-"), std::string::npos) << r.out;
  EXPECT_GT(frames, 1);
  EXPECT_LE(over, frames);
  EXPECT_NEAR(share, 100.0 * double(over) / double(frames), 0.01);
  EXPECT_NE(r.out.find(", minor page faults a frame: median "), std::string::npos) << r.out;
  EXPECT_LE(mean, p99);
  EXPECT_LE(p99, longest);
  EXPECT_GT(tiles, 0);  // at least the camera's own island
  EXPECT_GT(mib, 0);
  // Shorter than a minute: no figure after the first minute, and no placeholder posing as one.
  EXPECT_NE(r.out.find(", after 60 s n/a, "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace nesoria
