// Gradient noise after Perlin, "Improving Noise" (SIGGRAPH 2002): quintic fade, gradients
// picked by hashing the lattice point. Cellular noise after Worley, "A Cellular Texture
// Basis Function" (SIGGRAPH 1996). Both hash lattice indices taken modulo the period, which
// is what makes them tile.
#include "tools/texture_noise.h"

#include <array>
#include <cmath>
#include <numbers>

#include "platform/base/assertion.h"
#include "random_landscape/world_tile_seed.h"

namespace nesoria {
namespace {

// Unit gradients in 64 evenly spaced directions; more directions than Perlin's 8 or 12 keep
// the low octaves free of a diagonal grain that shows in a flat colour image.
struct Gradient {
  float x, y;
};
constexpr int kGradientCount = 64;

const std::array<Gradient, kGradientCount>& Gradients() {
  static const std::array<Gradient, kGradientCount> table = [] {
    std::array<Gradient, kGradientCount> t{};
    for (int i = 0; i < kGradientCount; ++i) {
      const double a = 2.0 * std::numbers::pi * i / kGradientCount;
      t[size_t(i)] = {float(std::cos(a)), float(std::sin(a))};
    }
    return t;
  }();
  return table;
}

int Wrap(int i, int period) {
  const int r = i % period;
  return r < 0 ? r + period : r;
}

uint32_t HashLattice(int i, int j, uint32_t seed) {
  return HashNoise(uint32_t(i) ^ HashNoise(uint32_t(j) ^ HashNoise(seed)));
}

float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

float CornerDot(int i, int j, uint32_t seed, float dx, float dy) {
  const Gradient& g = Gradients()[HashLattice(i, j, seed) % kGradientCount];
  return g.x * dx + g.y * dy;
}

// 2D gradient noise peaks at sqrt(1/2); this brings it to about [-1, 1].
constexpr float kGradientScale = 1.41421356f;

// Sums `octaves` values of `octave(u, v, frequency, seed)` with falling amplitude, divided by
// the total amplitude so the result keeps the range of one octave.
template <typename Octave>
float SumOctaves(float u, float v, const Fractal& f, Octave octave) {
  NESORIA_ASSERT(f.frequency >= 1 && f.octaves >= 1);
  float sum = 0.0f;
  float amplitude = 1.0f;
  float total = 0.0f;
  int frequency = f.frequency;
  for (int k = 0; k < f.octaves; ++k) {
    sum += amplitude * octave(u * float(frequency), v * float(frequency), frequency,
                              f.seed + uint32_t(k) * 0x9E3779B9u);
    total += amplitude;
    amplitude *= f.gain;
    frequency *= 2;
  }
  return sum / total;
}

// Gradient noise is zero at every lattice point, so the creases of its absolute value like to
// run along lattice lines and show as straight strokes. Bending the lattice by a second noise
// of the same period (sampled half a cell away) curves them; the result still tiles.
float BentGradientNoise(float x, float y, int period, uint32_t seed) {
  const float bx = x + 0.4f * PeriodicGradientNoise(x + 0.5f, y + 0.5f, period, seed ^ 0xB5297A4Du);
  const float by = y + 0.4f * PeriodicGradientNoise(x + 0.5f, y + 0.5f, period, seed ^ 0x1B56C4E9u);
  return PeriodicGradientNoise(bx, by, period, seed);
}

}  // namespace

uint32_t HashNoise(uint32_t x) {
  // Cheap, and every input bit affects every output bit.
  return LowBias32(x);
}

float PeriodicGradientNoise(float x, float y, int period, uint32_t seed) {
  NESORIA_ASSERT(period >= 1);
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int ix = Wrap(int(fx), period);
  const int iy = Wrap(int(fy), period);
  const int ix1 = Wrap(ix + 1, period);
  const int iy1 = Wrap(iy + 1, period);
  const float dx = x - fx;
  const float dy = y - fy;
  const float n00 = CornerDot(ix, iy, seed, dx, dy);
  const float n10 = CornerDot(ix1, iy, seed, dx - 1.0f, dy);
  const float n01 = CornerDot(ix, iy1, seed, dx, dy - 1.0f);
  const float n11 = CornerDot(ix1, iy1, seed, dx - 1.0f, dy - 1.0f);
  const float sx = Fade(dx);
  const float sy = Fade(dy);
  return kGradientScale * Lerp(Lerp(n00, n10, sx), Lerp(n01, n11, sx), sy);
}

float Fbm(float u, float v, const Fractal& f) { return SumOctaves(u, v, f, PeriodicGradientNoise); }

float Turbulence(float u, float v, const Fractal& f) {
  return SumOctaves(u, v, f, [](float x, float y, int period, uint32_t seed) {
    return std::fabs(BentGradientNoise(x, y, period, seed));
  });
}

float Ridged(float u, float v, const Fractal& f) {
  return SumOctaves(u, v, f, [](float x, float y, int period, uint32_t seed) {
    const float r = 1.0f - std::fabs(BentGradientNoise(x, y, period, seed));
    return r * r;
  });
}

CellSample Cellular(float u, float v, int cells, uint32_t seed) {
  NESORIA_ASSERT(cells >= 1);
  const float x = u * float(cells);
  const float y = v * float(cells);
  const int cx = int(std::floor(x));
  const int cy = int(std::floor(y));
  // A fully jittered point may sit up to two cells away from a nearer one than the points of
  // the 3 x 3 neighbourhood, so search 5 x 5 to keep F1 and F2 continuous.
  CellSample s{1e30f, 1e30f, 0};
  for (int j = cy - 2; j <= cy + 2; ++j) {
    for (int i = cx - 2; i <= cx + 2; ++i) {
      const uint32_t h = HashLattice(Wrap(i, cells), Wrap(j, cells), seed);
      const float px = float(i) + HashToUnit(h);
      const float py = float(j) + HashToUnit(h ^ 0x68E31DA4u);
      const float d = std::hypot(px - x, py - y);
      if (d < s.f1) {
        s.f2 = s.f1;
        s.f1 = d;
        s.id = h;
      } else if (d < s.f2) {
        s.f2 = d;
      }
    }
  }
  return s;
}

}  // namespace nesoria
