// Tests of the frame rate monitor: frames since the reset over the time since.
#include "platform/scene/frame_rate_monitor.h"

#include <gtest/gtest.h>

namespace nesoria {
namespace {

TEST(FrameRateMonitor, FramesSinceResetOverTimeSinceReset) {
  double now = 100;
  // The clock reads the local variable by reference, so adding to it advances time without
  // sleeping.
  FrameRateMonitor monitor([&] { return now; });
  EXPECT_EQ(monitor.FramesPerSecond(), 0);  // no time has passed
  for (int i = 0; i < 30; ++i)
    monitor.CountFrame();
  now += 0.5;
  EXPECT_DOUBLE_EQ(monitor.FramesPerSecond(), 60);

  monitor.Reset();
  EXPECT_EQ(monitor.Frames(), 0);
  monitor.CountFrame();
  now += 2;
  EXPECT_DOUBLE_EQ(monitor.FramesPerSecond(), 0.5);
}

}  // namespace
}  // namespace nesoria
