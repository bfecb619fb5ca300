// Tests of the caption's and the bar's formats, and of the poll timer.
#include "app/world/status_text.h"
#include "app/flight/position_text.h"

#include <gtest/gtest.h>

#include "app/timing/poll_timer.h"

namespace nesoria {
namespace {

TEST(StatusText, CaptionAndBarFormats) {
  EXPECT_EQ(FormatStatusLine(59.96, 12345, "Idle", 0), "60.0 FPS - 12345  Idle: 0%");
  EXPECT_EQ(FormatStatusLine(7.04, 0, "Texture creation", 42),
            "7.0 FPS - 0  Texture creation: 42%");
  EXPECT_EQ(FormatCameraPosition(Vector3f{16, 6, -16.0004f}), "16.000,6.000,-16.000");
  // Far out the same format, every digit still there.
  EXPECT_EQ(FormatCameraPosition(Vector3d{-1000000000.25, 6, 2113929216}),
            "-1000000000.250,6.000,2113929216.000");
}

TEST(PollTimer, RunsWhenDueAndNeverCatchesUp) {
  using namespace std::chrono;
  int runs = 0;
  PollTimer t(500, [&] { ++runs; });
  const PollTimer::Clock::time_point t0{};
  EXPECT_FALSE(t.Poll(t0 + seconds(10)));  // not started
  t.Start(t0);
  EXPECT_FALSE(t.Poll(t0 + milliseconds(499)));
  EXPECT_TRUE(t.Poll(t0 + milliseconds(500)));
  // Two seconds late: one run, and the next is due 500 ms after it.
  EXPECT_TRUE(t.Poll(t0 + milliseconds(2600)));
  EXPECT_FALSE(t.Poll(t0 + milliseconds(2700)));
  // Counted from the late run, 2600 + 500, and not along the 500 ms grid, which would give 3000.
  EXPECT_EQ(t.NextDue(), t0 + milliseconds(3100));
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace nesoria
