// Tests of texture noise: tiling, range, seeds, cellular distances and refusals.
#include "tools/texture_noise.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/assertion.h"

namespace nesoria {
namespace {

// Each noise function seen in tile coordinates, where it must repeat with period 1.
struct NoiseCase {
  std::string name;
  // Takes u and v in tiles; a function that counts in lattice cells is scaled inside its lambda.
  std::function<float(float, float)> sample;
  float low, high;  // the range the painters rely on
};

std::vector<NoiseCase> NoiseCases() {
  const Fractal f{3, 5, 0.5f, 42};
  // The gradient noise takes its position in lattice cells: with period 5, u = 1 becomes 5, one
  // whole period. The lambdas copy f because they outlive this function.
  return {
      {"gradient period 1", [](float u, float v) { return PeriodicGradientNoise(u, v, 1, 7); },
       -1.0f, 1.0f},
      {"gradient period 5",
       [](float u, float v) { return PeriodicGradientNoise(5 * u, 5 * v, 5, 7); }, -1.0f, 1.0f},
      {"fbm", [f](float u, float v) { return Fbm(u, v, f); }, -1.0f, 1.0f},
      {"turbulence", [f](float u, float v) { return Turbulence(u, v, f); }, 0.0f, 1.0f},
      {"ridged", [f](float u, float v) { return Ridged(u, v, f); }, 0.0f, 1.0f},
      {"cellular f1", [](float u, float v) { return Cellular(u, v, 6, 9).f1; }, 0.0f, 1.5f},
      {"cellular f2", [](float u, float v) { return Cellular(u, v, 6, 9).f2; }, 0.0f, 2.5f},
  };
}

TEST(TextureNoise, RepeatsExactlyOverOneTile) {
  for (const NoiseCase& c : NoiseCases()) {
    SCOPED_TRACE(c.name);
    // Sixty-fourths add to whole numbers without rounding, so the copies must agree exactly
    // up to the float arithmetic inside the noise.
    for (int j = 0; j < 64; j += 5) {
      // Both loops start at 0, so points on the tile's edge are compared as well.
      for (int i = 0; i < 64; i += 3) {
        const float u = float(i) / 64.0f;
        const float v = float(j) / 64.0f;
        const float here = c.sample(u, v);
        EXPECT_NEAR(c.sample(u + 1.0f, v), here, 1e-4f) << u << ", " << v;
        EXPECT_NEAR(c.sample(u, v + 1.0f), here, 1e-4f) << u << ", " << v;
        // This reaches negative coordinates, where rounding towards zero instead of down would
        // pick the wrong cell: u = 3/64 becomes -61/64.
        EXPECT_NEAR(c.sample(u - 1.0f, v - 2.0f), here, 1e-4f) << u << ", " << v;
      }
    }
  }
}

TEST(TextureNoise, JoinsItselfAcrossTheTileEdge) {
  // Just inside either side of the edge, a continuous tile gives nearly the same value.
  const float e = 1e-4f;
  for (const NoiseCase& c : NoiseCases()) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 32; ++k) {
      // The 0.3 keeps t off the lattice points of the gradient cases, where that noise is zero and
      // would join whatever the gradients were.
      const float t = (float(k) + 0.3f) / 32.0f;
      // The two points lie 0.0002 apart across the edge, so the tolerance of 0.01 allows a slope
      // of up to 50 per tile.
      EXPECT_NEAR(c.sample(1.0f - e, t), c.sample(e, t), 0.01f) << t;
      EXPECT_NEAR(c.sample(t, 1.0f - e), c.sample(t, e), 0.01f) << t;
    }
  }
}

TEST(TextureNoise, StaysInItsRangeAndVaries) {
  for (const NoiseCase& c : NoiseCases()) {
    SCOPED_TRACE(c.name);
    double sum = 0, sumSq = 0;
    const int n = 128;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        // The offsets keep the samples off the tile's edges and inside 0..1.
        const float x = c.sample((float(i) + 0.37f) / n, (float(j) + 0.61f) / n);
        ASSERT_GE(x, c.low);
        ASSERT_LE(x, c.high);
        sum += x;
        sumSq += double(x) * x;
      }
    }
    const double mean = sum / (n * n);
    // The root of the mean square less the squared mean is the standard deviation. It must exceed
    // a twentieth of the range, 0.1 for -1..1, so a constant that stays within its bounds still
    // fails.
    EXPECT_GT(std::sqrt(sumSq / (n * n) - mean * mean), 0.05 * (c.high - c.low));
  }
}

TEST(TextureNoise, SeedChoosesTheNoise) {
  const Fractal a{4, 4, 0.5f, 1};
  Fractal b = a;
  b.seed = 2;
  int same = 0;
  for (int k = 0; k < 100; ++k) {
    // The steps differ, so the samples run along a slanted line, out to u = 1.36 and v = 2.88,
    // past the first tile.
    const float u = float(k) * 0.0137f;
    const float v = float(k) * 0.0291f;
    EXPECT_EQ(Fbm(u, v, a), Fbm(u, v, a));
    if (Fbm(u, v, a) == Fbm(u, v, b)) ++same;
  }
  // A few equal values are allowed, since gradient noise is zero at its lattice points under any
  // seed.
  EXPECT_LT(same, 5);
}

TEST(TextureNoise, CellularNearestIsNoFartherThanSecond) {
  for (int k = 0; k < 500; ++k) {
    const CellSample s = Cellular(float(k) * 0.00731f, float(k) * 0.01173f, 9, 3);
    // Equality is allowed: a point can be equally far from its two nearest.
    ASSERT_LE(s.f1, s.f2);
  }
}

TEST(TextureNoise, RejectsEmptyLatticeOrNoOctaves) {
  EXPECT_THROW(PeriodicGradientNoise(0.5f, 0.5f, 0, 1), AssertionFailure);
  // The first number in the braces is the lattice and the second the octaves, so this case has an
  // empty lattice and the next one no octaves.
  EXPECT_THROW(Fbm(0.5f, 0.5f, {0, 3, 0.5f, 1}), AssertionFailure);
  EXPECT_THROW(Ridged(0.5f, 0.5f, {4, 0, 0.5f, 1}), AssertionFailure);
  EXPECT_THROW(Cellular(0.5f, 0.5f, 0, 1), AssertionFailure);
}

}  // namespace
}  // namespace nesoria
