// Tangent-space normal maps of a height grid, green up or green down.
#include "tile_export/normal_map.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nesoria {

namespace {

// Derives a normal per height sample from the slopes to its neighbours and packs it into a 24-bit
// bitmap. NormalMap reads neighbours from the whole grid even outside the requested window, so
// windows of one grid join without a seam; Encode maps a component to a byte.
uint8_t Encode(double c) {
  return uint8_t(std::clamp(std::lrint((c + 1) / 2 * 255), long(0), long(255)));
}

}  // namespace

const char* NormalGreenName(NormalGreen green) { return green == NormalGreen::kUp ? "up" : "down"; }

Bitmap24 NormalMap(const HeightGrid& heights, double heightUnit, double cellX, double cellY,
                   NormalGreen green, int32_t x0, int32_t y0, int32_t width, int32_t height) {
  // The negated comparisons also turn away a NaN cell size.
  if (width < 1 || height < 1 || x0 < 0 || y0 < 0 || x0 + width > heights.width ||
      y0 + height > heights.height || !(cellX > 0) || !(cellY > 0))
    throw std::invalid_argument("NormalMap: the window leaves the grid");
  Bitmap24 map(width, height);
  const auto h = [&](int32_t x, int32_t y) { return double(heights.At(x, y)) * heightUnit; };
  for (int32_t y = y0; y < y0 + height; ++y) {
    const int32_t south = std::max(0, y - 1), north = std::min(heights.height - 1, y + 1);
    // Bitmap rows come north first.
    uint8_t* row = map.ScanLine(y0 + height - 1 - y);
    for (int32_t x = x0; x < x0 + width; ++x) {
      const int32_t west = std::max(0, x - 1), east = std::min(heights.width - 1, x + 1);
      // Divides by the distance really spanned: two cells inside, one at an edge, and slope 0 on a
      // grid one sample wide.
      const double dx = east > west ? (h(east, y) - h(west, y)) / ((east - west) * cellX) : 0;
      const double dy = north > south ? (h(x, north) - h(x, south)) / ((north - south) * cellY) : 0;
      // The normal is (-dx, -dy, 1) scaled to length 1. A slope of 1 rising east stores red 37 and
      // blue 218.
      const double length = std::sqrt(dx * dx + dy * dy + 1);
      const double nx = -dx / length, ny = -dy / length, nz = 1 / length;
      uint8_t* p = row + size_t(x - x0) * 3;  // blue, green, red
      p[0] = Encode(nz);
      p[1] = Encode(green == NormalGreen::kUp ? ny : -ny);
      p[2] = Encode(nx);
    }
  }
  return map;
}

}  // namespace nesoria
