// How far apart two pictures of one view are, as peak signal-to-noise ratio in decibels.
#include "tools/image_compare.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "platform/base/format.h"

namespace nesoria {

namespace {

// The rows compared: all but the bottom `ignoreBottomRows`, of pictures of one size.
int RowsCompared(const Bitmap24& a, const Bitmap24& b, int ignoreBottomRows) {
  // PsnrOver walks both pictures by the width and rows of `a`, so a smaller `b` would be read past
  // its end.
  if (a.Width() != b.Width() || a.Height() != b.Height())
    throw std::invalid_argument(Format("the pictures differ in size: %d x %d and %d x %d",
                                       a.Width(), a.Height(), b.Width(), b.Height()));
  const int rows = a.Height() - ignoreBottomRows;
  // With at least one row and one column left, SteadyShare never divides by zero.
  if (ignoreBottomRows < 0 || rows < 1 || a.Width() < 1)
    throw std::invalid_argument(Format("no rows left to compare: %d x %d, %d rows left out",
                                       a.Width(), a.Height(), ignoreBottomRows));
  return rows;
}

bool SamePixel(const uint8_t* p, const uint8_t* q) {
  return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}

// PSNR over the pixels for which `counted(y, x)` holds.
template <typename Counted>
double PsnrOver(const Bitmap24& a, const Bitmap24& b, int rows, Counted counted) {
  // One sample can add 255 * 255 = 65025, so a 32-bit sum could overflow after some 66,000
  // samples.
  uint64_t sum = 0, samples = 0;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* pa = a.ScanLine(y);
    const uint8_t* pb = b.ScanLine(y);
    for (int x = 0; x < a.Width(); ++x, pa += 3, pb += 3) {
      if (!counted(y, x)) continue;
      for (int c = 0; c < 3; ++c) {
        const int d = int(pa[c]) - int(pb[c]);
        sum += uint64_t(d * d);
      }
      samples += 3;
    }
  }
  // Comes before both divisions: with no pixel counted `samples` is 0 as well, and with equal
  // pixels the mean would be 0.
  if (sum == 0) return std::numeric_limits<double>::infinity();
  const double mse = double(sum) / double(samples);
  // If every sample is off by 5, the mean square is 25 and the result 10 * log10(2601), about
  // 34.15 dB.
  return 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

double Psnr(const Bitmap24& a, const Bitmap24& b, int ignoreBottomRows) {
  const int rows = RowsCompared(a, b, ignoreBottomRows);
  return PsnrOver(a, b, rows, [](int, int) { return true; });
}

double PsnrWhereSteady(const Bitmap24& a, const Bitmap24& aAgain, const Bitmap24& b,
                       int ignoreBottomRows) {
  const int rows = RowsCompared(a, b, ignoreBottomRows);
  // Called for its size check alone; the row count is the same as above, since both come from `a`.
  RowsCompared(a, aAgain, ignoreBottomRows);
  return PsnrOver(a, b, rows, [&](int y, int x) {
    // Exact equality: a pixel that moved by 1 in a single channel is left out whole, all three
    // samples.
    return SamePixel(a.ScanLine(y) + size_t(x) * 3, aAgain.ScanLine(y) + size_t(x) * 3);
  });
}

double SteadyShare(const Bitmap24& a, const Bitmap24& aAgain, int ignoreBottomRows) {
  const int rows = RowsCompared(a, aAgain, ignoreBottomRows);
  // Each comparison adds 0 or 1, so this counts pixels, not colour samples.
  int64_t same = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < a.Width(); ++x)
      same += SamePixel(a.ScanLine(y) + size_t(x) * 3, aAgain.ScanLine(y) + size_t(x) * 3);
  return double(same) / (double(rows) * double(a.Width()));
}

}  // namespace nesoria
