#include "tools/image_compare.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "platform/format.h"

namespace nesoria {

double Psnr(const Bitmap24& a, const Bitmap24& b, int ignoreBottomRows) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    throw std::invalid_argument(Format("the pictures differ in size: %d x %d and %d x %d",
                                       a.Width(), a.Height(), b.Width(), b.Height()));
  const int rows = a.Height() - ignoreBottomRows;
  if (ignoreBottomRows < 0 || rows < 1 || a.Width() < 1)
    throw std::invalid_argument(Format("no rows left to compare: %d x %d, %d rows left out",
                                       a.Width(), a.Height(), ignoreBottomRows));
  const size_t rowBytes = size_t(a.Width()) * 3;
  uint64_t sum = 0;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* pa = a.ScanLine(y);
    const uint8_t* pb = b.ScanLine(y);
    for (size_t i = 0; i < rowBytes; ++i) {
      const int d = int(pa[i]) - int(pb[i]);
      sum += uint64_t(d * d);
    }
  }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  const double mse = double(sum) / (double(rowBytes) * double(rows));
  return 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace nesoria
