// Tangent-space normal maps of a height grid, 8-bit RGB: red east, green north (OpenGL's
// convention, "green up": glTF, Blender, Unity, Godot) or south (DirectX's, "green down":
// Unreal), blue up; each component c in -1 .. 1 stored as round((c + 1) / 2 * 255).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image/bitmap.h"
#include "tile_export/height_grid.h"

namespace nesoria {

enum class NormalGreen { kUp, kDown };

// "up" or "down", as the sidecar and --normal-y name them.
const char* NormalGreenName(NormalGreen green);

// The normal map of samples [x0, x0 + width) x [y0, y0 + height) of `heights` (a window of a
// larger grid is the same part of that grid's map as long as `heights` holds one sample more
// on every side the larger grid has), north up. Heights in world units per `heightUnit`;
// `cellX` and `cellY` the spacing of the samples east and north in the same world units.
// Slopes are central differences, one-sided at the grid's edge.
Bitmap24 NormalMap(const HeightGrid& heights, double heightUnit, double cellX, double cellY,
                   NormalGreen green, int32_t x0, int32_t y0, int32_t width, int32_t height);

}  // namespace nesoria
