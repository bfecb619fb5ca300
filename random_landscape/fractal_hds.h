// Heights of a square map by middle-point displacement (diamond-square), from a seed, and
// the primers that prepare a map before generation. The generator fills only points that
// are still unset (Empty), so whatever a primer writes shapes the result: the island primer
// holds the border under water and raises the centre.
#pragma once

#include <cstdint>

#include "random_landscape/custom_random_hds.h"

namespace nesoria {

// Marks a map point as not yet set; a point holding exactly this value is regenerated.
inline constexpr float Empty = -999.0f;

// Completes the map `z` from `aSeed`: corners, then per level a square pass and a diamond
// pass, each displacing the neighbours' average by a uniform amount (amplitude aAmplitude
// property units, times aRoughness per level). Only points holding Empty change. MinZ and
// MaxZ receive the extremes of the averages. Reseeds and advances this thread's generator.
// Requires 0 <= aDepth <= 30 and a square map of S + 1 points a side, S a power of two not
// below 2^aDepth (a larger map keeps points unset); std::invalid_argument otherwise.
void FractalMiddlePointHDS(int32_t aDepth, int32_t aSeed, int32_t aAmplitude, float aRoughness,
                           bool aCyclic, MapOfSingle& z, float& MinZ, float& MaxZ);
// Sets every point to Empty.
void PrimerNull(MapOfSingle& z);
// PrimerNull, then the centre point at HighZ and the whole border at LowZ (property units).
// Requires a square map of at least 2 x 2 points (std::invalid_argument otherwise).
void PrimerIsland(float LowZ, float HighZ, MapOfSingle& z);

// The renderer scale a fractal map of `size` cells is drawn at: (1, 1, size / 128).
Coordinates3f FractalScale(int32_t size);

class FractalHDS : public CustomRandomHDS {
public:
  // Depth 4 (16 cells), Sea on, Amplitude 50, Roughness 0.4.
  explicit FractalHDS(Component* owner = nullptr);
  FractalHDS(Component* owner, AsSlaveTag);

  int32_t Amplitude() const { return amplitude_; }
  // Stores the amplitude and a provisional height range (-64 A .. 64 A internal units).
  void SetAmplitude(int32_t value);
  int32_t Depth() const { return depth_; }
  // Resizes the map to 2^value cells (and the renderer's tiles, if one is set). Requires
  // 1 <= value <= 14 (std::invalid_argument otherwise, nothing changed).
  void SetDepth(int32_t value);
  float Roughness() const { return roughness_; }
  void SetRoughness(float value) { roughness_ = value; }

  // Generates the primed map from Seed and sets the renderer's scale to FractalScale(Size)
  // (standalone without a renderer, the map's own Scale). Requires a primed map (points to
  // generate hold Empty) and a renderer or a standalone map: otherwise the map and range are
  // computed and then std::runtime_error(cNoTerrainRenderer) is thrown.
  void BuildHeightField() override;
  // The renderer's tiles as SetDepth sets them, and its scale as BuildHeightField sets it.
  void FitRenderer() override;

private:
  void Init();

  int32_t amplitude_ = 0;
  int32_t depth_ = 0;
  float roughness_ = 0;
};

}  // namespace nesoria
