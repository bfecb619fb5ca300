// Heights of an exported area and their 16-bit form. A HeightGrid holds heights in internal
// units (128 per property unit) on the terrain grid: sample (x, y) lies at terrain
// (x0 + x, z0 + y), so x runs east and y north. A HeightMapping turns heights into 16-bit
// samples on a range, either the area's own or a fixed one shared by every export, and
// counts the heights it had to clamp.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/uninitialised_vector.h"
#include "random_landscape/landscape_types.h"

namespace nesoria {

struct HeightGrid {
  int32_t width = 0;
  int32_t height = 0;
  UninitialisedVector<float> samples;  // row by row, southernmost row (y = 0) first

  HeightGrid() = default;
  HeightGrid(int32_t w, int32_t h, float fill = 0)
      : width(w), height(h), samples(size_t(w) * size_t(h), fill) {}
  // Samples the caller writes, every one, before any is read.
  struct Uninitialised {};
  HeightGrid(int32_t w, int32_t h, Uninitialised) : width(w), height(h) {
    samples.resize(size_t(w) * size_t(h));
  }
  float& At(int32_t x, int32_t y) { return samples[size_t(y) * size_t(width) + size_t(x)]; }
  float At(int32_t x, int32_t y) const { return samples[size_t(y) * size_t(width) + size_t(x)]; }
};

// A land tile's map (first index x, second y) as a grid.
HeightGrid GridOfMap(const MapOfSingle& map);

// Which row a 16-bit image starts with.
enum class RowOrder {
  kNorthFirst,  // terrain tools' heightmaps: north up, west on the left
  kSouthFirst,  // the map's own order (the PGM): row y is map row y
};

// 16-bit samples and how many heights lay outside the range.
struct Samples16 {
  UninitialisedVector<uint16_t> values;  // row by row in the order asked
  int64_t clamped = 0;
};

// sample = round((h - min) / (max - min) * 65535), heights outside [min, max] clamped to the
// nearer end; with min == max every sample is 0. Heights in internal units.
class HeightMapping {
public:
  // The grid's own lowest and highest heights (0 and 65535 are then always reached).
  static HeightMapping OwnRange(const HeightGrid& grid);
  // A fixed range in property units; requires minProperty < maxProperty.
  static HeightMapping FixedRange(double minProperty, double maxProperty);

  double MinInternal() const { return min_; }
  double MaxInternal() const { return max_; }
  double MinProperty() const { return min_ / VerticalScalingFactor; }
  double MaxProperty() const { return max_ / VerticalScalingFactor; }
  bool Fixed() const { return fixed_; }

  // One height; `clamped` tells whether it lay outside the range.
  uint16_t Sample(float h, bool& clamped) const;
  Samples16 Apply(const HeightGrid& grid, RowOrder order) const;

private:
  HeightMapping(double min, double max, bool fixed) : min_(min), max_(max), fixed_(fixed) {}
  double min_;
  double max_;
  bool fixed_;
};

}  // namespace nesoria
