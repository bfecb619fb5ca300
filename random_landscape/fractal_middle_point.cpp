// Middle-point displacement (the diamond-square algorithm of Fournier, Fussell and
// Carpenter, "Computer rendering of stochastic models", 1982) on a square map, filling only
// points that still hold Empty. A land tile is reproduced from its seed only if every draw
// comes in the same order, so the loops below fix that order: corners (bounded maps only),
// then per level the square pass and the diamond pass, (i, j) before its transpose (j, i).
//
// Precision is part of the result: averages are summed in single, one rounding after every
// addition; displacements are evaluated in double from the single amplitude and average and
// rounded to single once, when stored.
#include <cmath>
#include <stdexcept>
#include <string>

#include "random_landscape/fractal_hds.h"
#include "random_landscape/random_generator.h"

namespace nesoria {

namespace {

// The map and the running range of the averages, shared by the helpers of one generation.
struct Displacement {
  MapOfSingle& z;
  int32_t s;  // cells a side
  float minZ = 1e38f;
  float maxZ = -1e38f;

  void Let(float& point, float value) {
    if (point == Empty) point = value;
  }
  void Track(float a) {
    if (minZ > a) minZ = a;
    if (maxZ < a) maxZ = a;
  }
  // Average of the four diagonal neighbours at distance d.
  float Centre(int32_t x, int32_t y, int32_t d) {
    float a = z[x - d][y - d] + z[x - d][y + d];
    a = a + z[x + d][y - d];
    a = a + z[x + d][y + d];
    a = a * 0.25f;
    Track(a);
    return a;
  }
  // Average of the axial neighbours at distance d that lie inside the map; the map does not
  // wrap here, even when the generation does.
  float Side(int32_t x, int32_t y, int32_t d) {
    float sum = 0;
    int32_t count = 0;
    const auto add = [&](float v) {
      sum = sum + v;
      ++count;
    };
    if (y - d >= 0) add(z[x][y - d]);
    if (y + d <= s) add(z[x][y + d]);
    if (x - d >= 0) add(z[x - d][y]);
    if (x + d <= s) add(z[x + d][y]);
    const float a = sum / float(count);
    Track(a);
    return a;
  }
  // An unset centre point: the average moved by a uniform amount in [-1.4 dz, 1.4 dz).
  void SquarePoint(int32_t x, int32_t y, int32_t d, float dz) {
    float& p = z[x][y];
    if (p != Empty) return;
    const float average = Centre(x, y, d);
    const double r = Random();
    p = float(((r * dz) * 2 - dz) * 1.4 + average);
  }
  // An unset side point: the average moved by a uniform amount in [-dz, dz).
  void DiamondPoint(int32_t x, int32_t y, int32_t d, float dz) {
    float& p = z[x][y];
    if (p != Empty) return;
    const float average = Side(x, y, d);
    const double r = Random();
    p = float((r * dz) * 2 + average - dz);
  }
};

bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

void FractalMiddlePointHDS(int32_t aDepth, int32_t aSeed, int32_t aAmplitude, float aRoughness,
                           bool aCyclic, MapOfSingle& z, float& MinZ, float& MaxZ) {
  const int32_t s = z.Width() - 1;
  if (aDepth < 0 || aDepth > 30 || z.Width() != z.Height() || !IsPowerOfTwo(s) ||
      s < (int32_t(1) << aDepth))
    throw std::invalid_argument("FractalMiddlePointHDS: depth " + std::to_string(aDepth) +
                                " needs a square map of 2^depth + 1 points a side (or a larger "
                                "power of two plus one), got " +
                                std::to_string(z.Width()) + " x " + std::to_string(z.Height()));
  Displacement d{z, s};
  InitializeRandomGenerator(aSeed);
  float dz = float(aAmplitude) * VerticalScalingFactor;

  if (aCyclic) {
    d.Let(z[0][0], 0);
    d.Let(z[0][s], z[0][0]);
    d.Let(z[s][0], z[0][0]);
    d.Let(z[s][s], z[0][0]);
  } else {
    // Four draws whether or not the corners are already set.
    for (float* corner : {&z[0][0], &z[0][s], &z[s][0], &z[s][s]}) {
      const double r = Random();
      d.Let(*corner, float(r * dz * 2 - dz));
    }
  }

  for (int32_t iter = 1; iter <= aDepth; ++iter) {
    const int32_t stp = int32_t(std::lrint(double(s) / std::ldexp(1.0, iter - 1)));
    const int32_t stp2 = stp / 2;
    dz = dz * aRoughness;
    // The bound admits stp2, stp2 + stp, ... up to s - stp2 (never one more while stp >= 2).
    const int32_t last = s - stp2 + 1;
    for (int32_t i = stp2; i <= last; i += stp)
      for (int32_t j = stp2; j <= last; j += stp)
        d.SquarePoint(i, j, stp2, dz);
    const int32_t jEnd = aCyclic ? s - 1 : s;
    for (int32_t i = stp2; i <= last; i += stp) {
      for (int32_t j = 0; j <= jEnd; j += stp) {
        d.DiamondPoint(i, j, stp2, dz);
        d.DiamondPoint(j, i, stp2, dz);
      }
      if (aCyclic) {
        d.Let(z[s][i], z[0][i]);
        d.Let(z[i][s], z[i][0]);
      }
    }
  }
  MinZ = d.minZ;
  MaxZ = d.maxZ;
}

void PrimerNull(MapOfSingle& z) { z.Fill(Empty); }

void PrimerIsland(float LowZ, float HighZ, MapOfSingle& z) {
  if (z.Width() != z.Height() || z.Width() < 2)
    throw std::invalid_argument("PrimerIsland: needs a square map of at least 2 x 2 points, got " +
                                std::to_string(z.Width()) + " x " + std::to_string(z.Height()));
  PrimerNull(z);
  const int32_t s = z.Width() - 1, c = s / 2;
  z[c][c] = HighZ * VerticalScalingFactor;
  const float low = LowZ * VerticalScalingFactor;
  for (int32_t i = 0; i <= s; ++i) {
    z[i][0] = low;
    z[0][i] = low;
    z[s][i] = low;
    z[i][s] = low;
  }
}

}  // namespace nesoria
