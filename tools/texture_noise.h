// Tileable noise for the generated texture images: gradient noise on a lattice that wraps
// around, fractal sums of its octaves, and cellular (Worley) noise on a wrapping grid. Every
// function repeats exactly over one tile, so an image sampled from u, v in [0, 1) joins its
// own copies without a seam. Results depend only on the arguments: fixed seeds, no clock.
#pragma once

#include <cstdint>

namespace nesoria {

// Gradient (Perlin-style) noise at lattice coordinates (x, y), repeating every `period`
// lattice cells in both directions. `period` must be at least 1. Smooth, zero at lattice
// points, roughly within [-1, 1].
float PeriodicGradientNoise(float x, float y, int period, uint32_t seed);

// A fractal sum of gradient-noise octaves over one tile. Each octave doubles the frequency
// and multiplies the amplitude by `gain`; frequencies stay whole so every octave tiles.
struct Fractal {
  int frequency = 4;  // lattice cells across the tile for the first octave (>= 1)
  int octaves = 4;    // >= 1
  float gain = 0.5f;  // amplitude ratio between successive octaves
  uint32_t seed = 0;
};

// Fractal Brownian motion at tile coordinates (u, v), period 1 in both; roughly [-1, 1].
float Fbm(float u, float v, const Fractal& f);
// Sum of absolute octaves, normalised to about [0, 1]: billowy, with creases at zero crossings.
float Turbulence(float u, float v, const Fractal& f);
// Ridged multifractal-style sum, about [0, 1]: sharp bright ridges where the noise crosses
// zero, as for cracks, veins and wave crests.
float Ridged(float u, float v, const Fractal& f);

// Distances from a point to the nearest and second-nearest feature points of a wrapping
// grid with one jittered point per cell, in cell units, and an identifier of the nearest
// cell that is the same for all copies of that cell.
struct CellSample {
  float f1 = 0.0f;
  float f2 = 0.0f;
  uint32_t id = 0;
};

// Cellular noise at tile coordinates (u, v) over a grid of `cells` x `cells` (>= 1) per tile.
CellSample Cellular(float u, float v, int cells, uint32_t seed);

// A well-mixed 32-bit hash, and the same mapped onto [0, 1): for per-cell variation.
uint32_t HashNoise(uint32_t x);
inline float HashToUnit(uint32_t h) { return float(HashNoise(h) >> 8) * (1.0f / 16777216.0f); }

}  // namespace nesoria
