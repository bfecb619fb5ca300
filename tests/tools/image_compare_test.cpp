// Tests of picture comparison: known differences, rows left out, refusals.
#include "tools/image_compare.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/bitmaps.h"

namespace nesoria {
namespace {

TEST(Psnr, KnownDifferences) {
  const Bitmap24 grey = Filled(8, 6, RGB(100, 100, 100));
  EXPECT_TRUE(std::isinf(Psnr(grey, grey)));
  // Every sample one step off: 10 log10(255^2).
  EXPECT_NEAR(Psnr(grey, Filled(8, 6, RGB(101, 99, 101))), 48.1308, 1e-3);
  // One sample of the 144 off by 12: MSE 1.
  Bitmap24 one = grey;
  one.SetPixel(3, 2, RGB(112, 100, 100));
  EXPECT_NEAR(Psnr(grey, one), 48.1308, 1e-3);
  EXPECT_NEAR(Psnr(one, grey), 48.1308, 1e-3);
  // Black against white: 0 dB.
  EXPECT_NEAR(Psnr(Filled(2, 2, RGB(0, 0, 0)), Filled(2, 2, RGB(255, 255, 255))), 0, 1e-9);
}

TEST(Psnr, TheBottomRowsCanBeLeftOut) {
  const Bitmap24 a = Filled(4, 5, RGB(10, 20, 30));
  Bitmap24 b = a;
  b.SetPixel(1, 4, RGB(200, 20, 30));  // the bottom row: a bar that names what differs
  EXPECT_FALSE(std::isinf(Psnr(a, b)));
  EXPECT_TRUE(std::isinf(Psnr(a, b, 1)));
  b.SetPixel(1, 3, RGB(11, 20, 30));
  EXPECT_NEAR(Psnr(a, b, 1), 10 * std::log10(255.0 * 255.0 * 48), 1e-9);  // MSE 1/48
}

// What moves by itself between two pictures of the same view is left out: only the pixels
// the two agree on count.
TEST(Psnr, WhereSteadyLeavesOutWhatMovesByItself) {
  const Bitmap24 a = Filled(4, 4, RGB(50, 50, 50));
  Bitmap24 again = a, b = a;
  again.SetPixel(0, 0, RGB(90, 50, 50));  // the sea moved there
  b.SetPixel(0, 0, RGB(0, 0, 0));         // which says nothing about b
  EXPECT_TRUE(std::isinf(PsnrWhereSteady(a, again, b)));
  EXPECT_DOUBLE_EQ(SteadyShare(a, again), 15.0 / 16);
  b.SetPixel(2, 1, RGB(53, 50, 50));  // a real difference: MSE 9 / 45
  EXPECT_NEAR(PsnrWhereSteady(a, again, b), 10 * std::log10(255.0 * 255.0 * 45 / 9), 1e-9);
  EXPECT_THROW(PsnrWhereSteady(a, Filled(4, 5, RGB(0, 0, 0)), b), std::invalid_argument);
}

TEST(Psnr, PicturesThatCannotBeComparedAreRefused) {
  const Bitmap24 a = Filled(4, 5, RGB(0, 0, 0));
  EXPECT_THROW(Psnr(a, Filled(5, 4, RGB(0, 0, 0))), std::invalid_argument);
  EXPECT_THROW(Psnr(a, a, 5), std::invalid_argument);
  EXPECT_THROW(Psnr(a, a, -1), std::invalid_argument);
  EXPECT_THROW(Psnr(Bitmap24(), Bitmap24()), std::invalid_argument);
}

}  // namespace
}  // namespace nesoria
