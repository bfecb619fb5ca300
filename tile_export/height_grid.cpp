// Heights of an exported area in internal units, and their 16-bit form.
#include "tile_export/height_grid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace nesoria {

// The map is indexed column first while the grid is stored row by row, so At does the reordering:
// with width 4, map[1][2] lands in samples[9].
HeightGrid GridOfMap(const MapOfSingle& map) {
  HeightGrid grid(map.Width(), map.Height());
  for (int32_t y = 0; y < grid.height; ++y)
    for (int32_t x = 0; x < grid.width; ++x)
      grid.At(x, y) = map[x][y];
  return grid;
}

HeightMapping HeightMapping::OwnRange(const HeightGrid& grid) {
  // Without a sample there is no minimum to dereference below; the range 0 to 0 stands in.
  if (grid.samples.empty()) return HeightMapping(0, 0, false);
  const auto [lo, hi] = std::minmax_element(grid.samples.begin(), grid.samples.end());
  return HeightMapping(*lo, *hi, false);
}

HeightMapping HeightMapping::FixedRange(double minProperty, double maxProperty) {
  // Negating the comparison also rejects NaN, for which every ordering is false; infinities need
  // their own test, since they can compare in order.
  if (!(minProperty < maxProperty) || !std::isfinite(minProperty) || !std::isfinite(maxProperty))
    throw std::invalid_argument("height range: MIN must be below MAX, got " +
                                std::to_string(minProperty) + "," + std::to_string(maxProperty));
  return HeightMapping(minProperty * VerticalScalingFactor, maxProperty * VerticalScalingFactor,
                       true);
}

uint16_t HeightMapping::Sample(float h, bool& clamped) const {
  clamped = double(h) < min_ || double(h) > max_;
  // Avoids dividing by zero on a flat range. `clamped` is already set, so heights off that single
  // value still count.
  if (!(max_ > min_)) return 0;
  if (clamped) return double(h) < min_ ? 0 : 65535;
  // On a range of 0 to 1280, height 320 gives 0.25 * 65535 = 16383.75, stored as 16384.
  return uint16_t(std::lrint((double(h) - min_) / (max_ - min_) * 65535.0));
}

Samples16 HeightMapping::Apply(const HeightGrid& grid, RowOrder order) const {
  Samples16 out;
  out.values.resize(grid.samples.size());
  size_t i = 0;
  for (int32_t row = 0; row < grid.height; ++row) {
    const int32_t y = order == RowOrder::kNorthFirst ? grid.height - 1 - row : row;
    for (int32_t x = 0; x < grid.width; ++x) {
      bool clamped = false;
      out.values[i++] = Sample(grid.At(x, y), clamped);
      // The flag adds 0 or 1.
      out.clamped += clamped;
    }
  }
  return out;
}

}  // namespace nesoria
