// Terrain layer weights from the land cover the painter picked for each texel: for every
// sample of a (resampled) height grid, the share of each cover among the texels around it,
// in whole 255ths that sum to exactly 255 (largest remainder rounding). Engines blend their
// terrain layers with them: one 8-bit greyscale map per layer, or RGBA splatmaps of four
// layers each.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "archipelago/land_cover_painter.h"
#include "tile_export/height_grid.h"
#include "tile_export/resample.h"

namespace nesoria {

// One layer's weights, 0 .. 255, row by row as the grid's rows (southernmost first).
using WeightMap = std::vector<uint8_t>;

// The share of each cover around every height sample of an export: sample (x, y) at terrain
// (x, y) takes the texels within half a cell of it (textureScale x textureScale texels, fewer
// at the border). `covers` holds one LandCover a texel, row by row, southernmost first, at
// textureScale texels a cell; `samplesX` x `samplesY` samples.
std::array<HeightGrid, cLandCoverCount> CoverShares(std::span<const uint8_t> covers,
                                                    int32_t samplesX, int32_t samplesY,
                                                    int32_t textureScale);

// `shares` (each in 0 .. 1, summing to 1 at every sample, up to rounding) as whole weights
// summing to exactly 255 at every sample: each layer gets the floor of share * 255, and the
// units left go to the layers with the largest remainders (the earlier layer on a tie).
std::array<WeightMap, cLandCoverCount> WeightsOf(
    const std::array<HeightGrid, cLandCoverCount>& shares);

// Weights resampled as the heights are: a window of the shares (see ResampleWindow) turned
// into whole weights.
std::array<WeightMap, cLandCoverCount> ResampledWeights(
    const std::array<HeightGrid, cLandCoverCount>& shares, int32_t sourceX0, int32_t sourceY0,
    const ResampleAxis& xAxis, const ResampleAxis& yAxis, int32_t x0, int32_t y0, int32_t width,
    int32_t height);

}  // namespace nesoria
