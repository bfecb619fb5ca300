#include "app/run/frame_statistics.h"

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
            "frames 2, mean 20.0 ms, p99 30.0 ms, longest 30.0 ms, land tiles generated 7, "
            "peak resident memory 2.0 MiB, after 60 s n/a, start-up to first frame 412 ms, "
            "land tiles 9, material entries 146 (expected 146), GL textures 40 (held by "
            "materials 40), camera at 16.000,6.000,516.000");
  f.peakResidentAfterMinuteKiB = 1536;
  EXPECT_NE(FormatAutopilotReport(s, f).find(", after 60 s 1.5 MiB, "), std::string::npos);
}

}  // namespace
}  // namespace nesoria
