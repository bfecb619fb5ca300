// Resampling a height grid to another number of samples a side, for engines that take only
// certain sizes. Sample i of n lies at source position i * (S - 1) / (n - 1): the corners stay
// where they are and the grid spans the same ground, only its cell size changes.
//
// The filter: the mean of the linearly interpolated source over the new sample's footprint
// (a cell of the new grid, centred on the sample, narrowed symmetrically where it would leave
// the grid); linear interpolation when enlarging, where the footprint is less than a source
// cell. Why this one: a ramp or a plane comes out exact (the mean of a linear function over a
// symmetric interval is its value at the centre), no sample leaves the range of the source
// samples around it (no new peaks or pits, no ringing at cliffs and coasts, which cubic and
// Lanczos filters add), the corners and edges keep their heights so neighbouring exports
// meet, and shrinking averages instead of skipping samples, which would alias.
//
// Every new sample is computed from global positions alone, so a window of the result made
// from a window of the source (as a shard of a tiled export does) equals the same part of
// the whole result bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "tile_export/height_grid.h"

namespace nesoria {

// The weights of one axis: new sample i is the sum of weight * source sample over its taps.
class ResampleAxis {
public:
  struct Tap {
    int32_t source;
    double weight;
  };
  // Requires sourceSamples >= 1 and targetSamples >= 1 (a single sample takes source 0).
  ResampleAxis(int32_t sourceSamples, int32_t targetSamples);

  int32_t SourceSamples() const { return source_; }
  int32_t TargetSamples() const { return target_; }
  const std::vector<Tap>& Taps(int32_t i) const { return taps_[size_t(i)]; }
  // The source samples new samples [first, last] read, inclusive.
  int32_t FirstSource(int32_t first) const;
  int32_t LastSource(int32_t last) const;

private:
  int32_t source_, target_;
  std::vector<std::vector<Tap>> taps_;
};

// A window of the resampled grid: `source` holds the global source samples from
// (sourceX0, sourceY0) on (at least those that new samples [x0, x0 + width) x [y0, y0 + height)
// read); the result holds those new samples. The axes give the global sizes.
HeightGrid ResampleWindow(const HeightGrid& source, int32_t sourceX0, int32_t sourceY0,
                          const ResampleAxis& xAxis, const ResampleAxis& yAxis, int32_t x0,
                          int32_t y0, int32_t width, int32_t height);

// The whole grid resampled to width x height samples.
HeightGrid Resample(const HeightGrid& source, int32_t width, int32_t height);

}  // namespace nesoria
