// Tests of a timed flight's figures: frame times, missed refreshes, page faults, the report.
#include "app/run/frame_statistics.h"

#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

TEST(FrameStatistics, MeanPercentileAndLongest) {
  FrameStatistics s;
  EXPECT_EQ(s.MeanMs(), 0);
  EXPECT_EQ(s.PercentileMs(0.99), 0);
  for (int i = 1; i <= 100; ++i)
    s.AddFrame(i);
  s.AddFrame(1000);  // one long frame (a land tile generated)
  EXPECT_EQ(s.Frames(), 101u);
  EXPECT_NEAR(s.MeanMs(), (5050.0 + 1000.0) / 101, 1e-9);
  EXPECT_EQ(s.MaxMs(), 1000);
  EXPECT_EQ(s.PercentileMs(0.99), 100);  // rank ceil(0.99 * 101) = 100
  EXPECT_EQ(s.PercentileMs(1.0), 1000);
  EXPECT_EQ(s.PercentileMs(0.5), 51);
}

TEST(FrameStatistics, PeakResidentMemoryIsReadFromTheProcess) { EXPECT_GT(PeakResidentKiB(), 0); }

// A frame misses a 60 Hz refresh when it takes longer than a sixtieth of a second; one that
// takes exactly that does not.
TEST(FrameStatistics, FramesOverTheRefreshAndPageFaults) {
  FrameStatistics s;
  EXPECT_EQ(s.FramesOver(cRefreshMs60Hz), 0u);
  EXPECT_EQ(s.MedianFaults(), 0);
  const struct {
    double ms;
    int64_t faults;
  } frames[] = {{10, 0}, {1000.0 / 60, 0}, {16.7, 3}, {40, 250}, {12, 0}};
  for (const auto& f : frames)
    s.AddFrame(f.ms, f.faults);
  EXPECT_EQ(s.FramesOver(cRefreshMs60Hz), 2u);
  EXPECT_EQ(s.MedianFaults(), 0);
  EXPECT_DOUBLE_EQ(s.MeanFaults(), 253.0 / 5);
  // The thread's own count only grows, and touching fresh memory makes it grow.
  const int64_t before = ThreadMinorFaults();
  ASSERT_GE(before, 0);
  std::vector<char> fresh(16 << 20);
  for (size_t i = 0; i < fresh.size(); i += 4096)
    fresh[i] = 1;
  EXPECT_GT(ThreadMinorFaults(), before);
}

TEST(FrameStatistics, TheReportIsOneLine) {
  FrameStatistics s;
  s.AddFrame(10);
  s.AddFrame(30);
  AutopilotFigures f;
  f.landTilesGenerated = 7;
  f.peakResidentKiB = 2048;
  f.startupMs = 412.4;
  f.landTiles = 9;
  f.materialEntries = 146;
  f.expectedMaterialEntries = 146;
  f.glTextures = 40;
  f.materialTextures = 40;
  f.cameraPosition = "16.000,6.000,516.000";
  // A flight shorter than a minute has no figure after the first minute.
  EXPECT_EQ(FormatAutopilotReport(s, f),
            "frames 2, mean 20.0 ms, p99 30.0 ms, longest 30.0 ms, over 16.7 ms 1 (50.00 %), "
            "land tiles generated 7, "
            "peak resident memory 2.0 MiB, after 60 s n/a, start-up to first frame 412 ms, "
            "land tiles 9, material entries 146 (expected 146), GL textures 40 (held by "
            "materials 40), camera at 16.000,6.000,516.000, minor page faults a frame: "
            "median 0, mean 0.0");
  f.peakResidentAfterMinuteKiB = 1536;
  EXPECT_NE(FormatAutopilotReport(s, f).find(", after 60 s 1.5 MiB, "), std::string::npos);
  // With the horizon, the far field's atlases are OpenGL textures of no material: named apart
  // (the soak check adds them to the materials'), their memory with the far field's.
  f.farTiles = 3;
  f.farKiB = 15;
  f.farPeakKiB = 20;
  f.farAtlases = 2;
  f.farAtlasKiB = 341;
  f.glTextures = 42;
  const std::string far = FormatAutopilotReport(s, f);
  EXPECT_NE(far.find("GL textures 42 (held by materials 40, far field atlases 2), "),
            std::string::npos)
      << far;
  EXPECT_NE(far.find(", far field: 3 tiles, 15 KiB (at most 20 KiB), its atlases 341 KiB"),
            std::string::npos)
      << far;
}

}  // namespace
}  // namespace nesoria
