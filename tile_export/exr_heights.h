// Heights as a 32-bit float OpenEXR image (through the OpenEXR library): one channel "Y",
// north up with west on the left, as the 16-bit height maps; each sample the height in world
// units. Blender, Houdini, Gaea, World Machine and Godot's Terrain3D take it as it is.
#pragma once

#include <cstdio>
#include <string>

#include "tile_export/height_grid.h"

namespace nesoria {

// Writes `grid` (heights in internal units) times `worldPerInternal` into `file`; `name`
// names the file in an error.
void WriteHeightsExr(std::FILE* file, const std::string& name, const HeightGrid& grid,
                     double worldPerInternal);

}  // namespace nesoria
