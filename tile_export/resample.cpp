// Resampling a height grid to another number of samples a side, corners kept.
#include "tile_export/resample.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace nesoria {

namespace {

// Adds the weights of the mean of the piecewise linear function through samples 0 .. n - 1
// over [a, b] (a <= b, both within [0, n - 1]) to `taps`, in source order.
void AddMeanTaps(double a, double b, int32_t n, std::vector<ResampleAxis::Tap>& taps) {
  std::vector<double> weights;
  const int32_t first = std::max(0, int32_t(std::floor(a)));
  if (!(b > a)) {  // a point: linear interpolation
    const int32_t k = std::min(first, n - 2);
    if (n == 1) {
      taps.push_back({0, 1.0});
      return;
    }
    const double t = a - k;
    if (1 - t != 0) taps.push_back({k, 1 - t});
    if (t != 0) taps.push_back({k + 1, t});
    return;
  }
  const int32_t last = std::min(n - 1, int32_t(std::ceil(b)));
  weights.assign(size_t(last - first + 1), 0.0);
  for (int32_t k = first; k < last; ++k) {
    // The segment from sample k to k + 1, taken over [u, v] in its local coordinate t.
    const double u = std::max(a, double(k)) - k, v = std::min(b, double(k + 1)) - k;
    if (!(v > u)) continue;
    // Integral of f_k (1 - t) + f_k+1 t over [u, v].
    weights[size_t(k - first)] += (v - u) - (v * v - u * u) / 2;
    weights[size_t(k + 1 - first)] += (v * v - u * u) / 2;
  }
  for (size_t i = 0; i < weights.size(); ++i)
    if (weights[i] != 0) taps.push_back({first + int32_t(i), weights[i] / (b - a)});
}

}  // namespace

ResampleAxis::ResampleAxis(int32_t sourceSamples, int32_t targetSamples)
    : source_(sourceSamples), target_(targetSamples), taps_(size_t(std::max(targetSamples, 0))) {
  if (sourceSamples < 1 || targetSamples < 1)
    throw std::invalid_argument("ResampleAxis: needs at least one sample, got " +
                                std::to_string(sourceSamples) + " to " +
                                std::to_string(targetSamples));
  const double span = sourceSamples - 1;
  const double step = targetSamples > 1 ? span / (targetSamples - 1) : 0;
  for (int32_t i = 0; i < targetSamples; ++i) {
    if (sourceSamples == targetSamples) {  // the identity, exactly
      taps_[size_t(i)].push_back({i, 1.0});
      continue;
    }
    const double p = targetSamples > 1 ? double(i) * span / double(targetSamples - 1) : 0;
    // Half a new cell either side when shrinking, narrowed to stay symmetric within the grid.
    const double half = std::min({step > 1 ? step / 2 : 0.0, p, span - p});
    AddMeanTaps(p - half, p + half, sourceSamples, taps_[size_t(i)]);
  }
}

int32_t ResampleAxis::FirstSource(int32_t first) const {
  return taps_[size_t(first)].front().source;
}
int32_t ResampleAxis::LastSource(int32_t last) const { return taps_[size_t(last)].back().source; }

HeightGrid ResampleWindow(const HeightGrid& source, int32_t sourceX0, int32_t sourceY0,
                          const ResampleAxis& xAxis, const ResampleAxis& yAxis, int32_t x0,
                          int32_t y0, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || x0 < 0 || y0 < 0 || x0 + width > xAxis.TargetSamples() ||
      y0 + height > yAxis.TargetSamples())
    throw std::invalid_argument("ResampleWindow: the window leaves the resampled grid");
  const int32_t sx0 = xAxis.FirstSource(x0), sx1 = xAxis.LastSource(x0 + width - 1);
  const int32_t sy0 = yAxis.FirstSource(y0), sy1 = yAxis.LastSource(y0 + height - 1);
  if (sx0 < sourceX0 || sy0 < sourceY0 || sx1 >= sourceX0 + source.width ||
      sy1 >= sourceY0 + source.height)
    throw std::invalid_argument("ResampleWindow: the source window lacks samples it needs");
  // First along x for every source row needed, then along y: the sums run in the same order
  // whatever the window.
  HeightGrid rows(width, sy1 - sy0 + 1);
  for (int32_t sy = sy0; sy <= sy1; ++sy)
    for (int32_t x = 0; x < width; ++x) {
      double sum = 0;
      for (const ResampleAxis::Tap& t : xAxis.Taps(x0 + x))
        sum += t.weight * double(source.At(t.source - sourceX0, sy - sourceY0));
      rows.At(x, sy - sy0) = float(sum);
    }
  HeightGrid out(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      double sum = 0;
      for (const ResampleAxis::Tap& t : yAxis.Taps(y0 + y))
        sum += t.weight * double(rows.At(x, t.source - sy0));
      out.At(x, y) = float(sum);
    }
  return out;
}

HeightGrid Resample(const HeightGrid& source, int32_t width, int32_t height) {
  const ResampleAxis xAxis(source.width, width), yAxis(source.height, height);
  return ResampleWindow(source, 0, 0, xAxis, yAxis, 0, 0, width, height);
}

}  // namespace nesoria
