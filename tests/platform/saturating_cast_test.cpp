// Tests of the saturating cast: the plain conversion in range, the limit beyond it.
#include "platform/base/saturating_cast.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

// Sends one table of doubles through the truncating, flooring and rounding casts under their
// default limit, then tries a wider limit and 64-bit input. The rows cover ties, which round to
// even (2.5 to 2, 3.5 to 4), both sides of the limit and the infinities. NaN has no nearest limit
// and must become 0.
TEST(SaturatingCast, InRangeAsThePlainConversionBeyondItTheLimit) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr int32_t L = cCoordinateLimit;
  struct Case {
    double v;
    int32_t trunc, floor, round;
  };
  for (Case c :
       {Case{2.5, 2, 2, 2}, Case{-2.5, -2, -3, -2}, Case{3.5, 3, 3, 4}, Case{-0.75, 0, -1, -1},
        Case{2130706431.9, L - 1, L - 1, L}, Case{-2130706432.5, -L, -L, -L}, Case{1e12, L, L, L},
        Case{-1e30, -L, -L, -L}, Case{inf, L, L, L}, Case{-inf, -L, -L, -L}, Case{nan, 0, 0, 0}}) {
    EXPECT_EQ(SaturatingTrunc(c.v), c.trunc) << c.v;
    EXPECT_EQ(SaturatingFloor(c.v), c.floor) << c.v;
    EXPECT_EQ(SaturatingRound(c.v), c.round) << c.v;
  }
  // Any limit up to the whole int32_t range.
  EXPECT_EQ(SaturatingRound(3e9, INT32_MAX), INT32_MAX);
  // The limit is symmetric, so the low end is -INT32_MAX, while SaturateToInt32 below goes down to
  // INT32_MIN.
  EXPECT_EQ(SaturatingRound(-3e9, INT32_MAX), -INT32_MAX);
  EXPECT_EQ(SaturatingRound(2147483646.4, INT32_MAX), 2147483646);
  EXPECT_EQ(SaturateToInt32(int64_t(1) << 40), INT32_MAX);
  EXPECT_EQ(SaturateToInt32(-(int64_t(1) << 40)), INT32_MIN);
  EXPECT_EQ(SaturateToInt32(-5), -5);
}

}  // namespace
}  // namespace nesoria
