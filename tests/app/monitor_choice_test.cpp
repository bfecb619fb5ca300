// Tests of which monitor a window is on.
#include "app/window/monitor_choice.h"

#include <gtest/gtest.h>

namespace nesoria {
namespace {

TEST(MonitorChoice, TheMonitorHoldingMostOfTheWindow) {
  const std::vector<ScreenRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const struct {
    ScreenRect window;
    int monitor;
  } cases[] = {
      {{210, 150, 626, 513}, 0},    // on the first
      {{2000, 100, 626, 513}, 1},   // on the second
      {{1700, 100, 626, 513}, 1},   // across both, more on the second
      {{1500, 100, 626, 513}, 0},   // across both, more on the first
      {{-900, -900, 100, 100}, 0},  // on none: the primary
  };
  for (const auto& c : cases)
    EXPECT_EQ(MonitorUnder(c.window, two), c.monitor) << c.window.x;
  EXPECT_EQ(MonitorUnder({0, 0, 10, 10}, {}), -1);
}

}  // namespace
}  // namespace nesoria
