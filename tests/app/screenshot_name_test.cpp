// Tests of screenshot names: two presses in one second get two names.
#include "app/window/screenshot_name.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

using namespace std::chrono_literals;

// 2024-03-05 14:07:09 UTC.
const std::chrono::system_clock::time_point cMoment =
    std::chrono::system_clock::from_time_t(1709647629);

// Runs each test with TZ set to UTC, so the literal times expected hold on a machine in any zone.
class InUtc : public ::testing::Test {
protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied, since the setenv below may invalidate the pointer from getenv.
    oldTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    // An unset TZ means the system's zone, an empty one does not, so the two are restored
    // differently.
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(InUtc, TwoPressesInOneSecondGetTwoNames) {
  EXPECT_EQ(ScreenshotStem(cMoment), "nesoria-20240305-140709-000");
  // Milliseconds are padded to three digits: 4 gives 004.
  EXPECT_EQ(ScreenshotStem(cMoment + 4ms), "nesoria-20240305-140709-004");
  EXPECT_EQ(ScreenshotStem(cMoment + 999ms), "nesoria-20240305-140709-999");
}

}  // namespace
}  // namespace nesoria
