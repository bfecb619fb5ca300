// Terrain layer weights: the share of each land cover around every sample of a height grid.
#include "tile_export/layer_weights.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nesoria {

// Turns one land cover byte per texel into 8-bit blending weights per layer. CoverShares counts
// the covers around each height sample and yields one grid of fractions per cover;
// ResampledWeights brings those grids to the wanted samples and passes them to WeightsOf, which
// makes whole numbers of them. Rounding comes last on purpose: weights rounded before resampling
// would no longer be sure to sum to 255.
std::array<HeightGrid, cLandCoverCount> CoverShares(std::span<const uint8_t> covers,
                                                    int32_t samplesX, int32_t samplesY,
                                                    int32_t textureScale) {
  const int32_t t = textureScale;
  // Widened to 64 bits before multiplying, so that a large region's texel count doesn't overflow.
  const int64_t texelsX = int64_t(samplesX - 1) * t, texelsY = int64_t(samplesY - 1) * t;
  if (t < 1 || samplesX < 2 || samplesY < 2 || int64_t(covers.size()) != texelsX * texelsY)
    throw std::invalid_argument("CoverShares: the covers do not match the samples");
  std::array<HeightGrid, cLandCoverCount> shares;
  for (HeightGrid& g : shares)
    g = HeightGrid(samplesX, samplesY, 0.0f);
  // Texel i covers cells [i / t, (i + 1) / t): those within half a cell of sample x are
  // x * t - t / 2 .. x * t + t / 2 - 1 (t / 2 rounded up, for odd scales).
  const int32_t before = (t + 1) / 2, after = t / 2;
  for (int32_t y = 0; y < samplesY; ++y)
    for (int32_t x = 0; x < samplesX; ++x) {
      // The ranges are half-open and cut at the border. At a scale of 4, sample 1 takes texels 2
      // to 5, and sample 0 just texels 0 and 1.
      const int64_t i0 = std::max<int64_t>(0, int64_t(x) * t - before);
      const int64_t i1 = std::min<int64_t>(texelsX, int64_t(x) * t + after);
      const int64_t j0 = std::max<int64_t>(0, int64_t(y) * t - before);
      const int64_t j1 = std::min<int64_t>(texelsY, int64_t(y) * t + after);
      std::array<int32_t, cLandCoverCount> count{};
      int32_t total = 0;
      for (int64_t j = j0; j < j1; ++j)
        for (int64_t i = i0; i < i1; ++i) {
          const uint8_t c = covers[size_t(j * texelsX + i)];
          // A byte that is no known cover counts as cover 0, which keeps the index inside the
          // array.
          ++count[c < cLandCoverCount ? c : 0];
          ++total;
        }
      // Divides by the texels visited, not by the scale squared: at a scale of 4 a corner sample
      // sees 4 texels, not 16, and its shares still sum to 1.
      for (int k = 0; k < cLandCoverCount; ++k)
        shares[size_t(k)].At(x, y) = float(double(count[size_t(k)]) / total);
    }
  return shares;
}

std::array<WeightMap, cLandCoverCount> WeightsOf(
    const std::array<HeightGrid, cLandCoverCount>& shares) {
  const size_t n = shares[0].samples.size();
  std::array<WeightMap, cLandCoverCount> weights;
  for (WeightMap& w : weights)
    w.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    std::array<double, cLandCoverCount> exact{};
    double sum = 0;
    for (int k = 0; k < cLandCoverCount; ++k)
      sum += exact[size_t(k)] = std::max(0.0, double(shares[size_t(k)].samples[i]));
    std::array<int, cLandCoverCount> whole{};
    int given = 0;
    for (int k = 0; k < cLandCoverCount; ++k) {
      // Scaled so that the shares sum to 255 whatever their rounding; no cover at all gives
      // everything to the first layer.
      exact[size_t(k)] = sum > 0 ? exact[size_t(k)] / sum * 255 : (k == 0 ? 255 : 0);
      whole[size_t(k)] = int(std::floor(exact[size_t(k)]));
      given += whole[size_t(k)];
    }
    std::array<int, cLandCoverCount> order{};
    for (int k = 0; k < cLandCoverCount; ++k)
      order[size_t(k)] = k;
    // Largest remainder first; the stable sort leaves ties in layer order. Shares 0.5, 0.25, 0.25
    // scale to 127.5, 63.75, 63.75 and floor to 253 in all, so the two units left go to the second
    // and third layers: 127, 64, 64.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return exact[size_t(a)] - whole[size_t(a)] > exact[size_t(b)] - whole[size_t(b)];
    });
    for (int r = 0; given < 255; ++r, ++given)
      ++whole[size_t(order[size_t(r % cLandCoverCount)])];
    for (int k = 0; k < cLandCoverCount; ++k)
      weights[size_t(k)][i] = uint8_t(whole[size_t(k)]);
  }
  return weights;
}

std::array<WeightMap, cLandCoverCount> ResampledWeights(
    const std::array<HeightGrid, cLandCoverCount>& shares, int32_t sourceX0, int32_t sourceY0,
    const ResampleAxis& xAxis, const ResampleAxis& yAxis, int32_t x0, int32_t y0, int32_t width,
    int32_t height) {
  std::array<HeightGrid, cLandCoverCount> resampled;
  for (int k = 0; k < cLandCoverCount; ++k)
    resampled[size_t(k)] =
        ResampleWindow(shares[size_t(k)], sourceX0, sourceY0, xAxis, yAxis, x0, y0, width, height);
  return WeightsOf(resampled);
}

}  // namespace nesoria
