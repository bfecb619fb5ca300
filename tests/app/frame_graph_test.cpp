#include "app/overlays/frame_graph.h"

#include <gtest/gtest.h>

namespace nesoria {
namespace {

// A box of 200 x 100 pixels over 5 s, on a scale of 0 to 33.3 ms (twice a 60 Hz period).
TEST(FrameGraph, FramesLieByAgeAndTimeAndThePeriodAtHalfHeight) {
  constexpr double cScale = 2000.0 / 60;
  const struct {
    double endSeconds, ms;
    bool shown;
    float x, y;
  } cases[] = {
      {10.0, 1000.0 / 60, true, 200, 50},  // the latest frame, exactly at the period
      {7.5, 0, true, 100, 100},            // half the span ago, no time at all
      {5.0, 8, true, 0, 76},               // the oldest shown
      {4.99, 8, false, 0, 0},              // older than the span
      {9.0, 500, true, 160, 0},            // a long stall stands at the top
      {10.5, 10, true, 200, 70},           // after "now" (a clock step): at the right edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endSeconds);
    const std::optional<GraphPoint> p =
        FrameGraphPoint(c.endSeconds, c.ms, 10.0, 5.0, cScale, 200, 100);
    ASSERT_EQ(p.has_value(), c.shown);
    if (!p) continue;
    EXPECT_NEAR(p->x, c.x, 1e-3);
    EXPECT_NEAR(p->y, c.y, 0.5);
  }
}

}  // namespace
}  // namespace nesoria
