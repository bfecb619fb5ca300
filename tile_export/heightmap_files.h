// Height map files for other tools: 16-bit greyscale PNG and raw little-endian 16-bit (R16),
// both north up with west on the left, as terrain tools import them; the 16-bit PGM and the
// raw 32-bit floats, both in the map's own order. Each writes into an open file (the caller
// makes it a temporary one and renames it when the whole export is written); `name` names
// the file in an error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "tile_export/height_grid.h"

namespace nesoria {

// Each returns the number of heights clamped to the mapping's range.
int64_t WriteHeightsPng16(std::FILE* file, const std::string& name, const HeightGrid& grid,
                          const HeightMapping& mapping);
// The same samples as the PNG, same rows, as little-endian unsigned 16-bit values.
int64_t WriteHeightsR16(std::FILE* file, const std::string& name, const HeightGrid& grid,
                        const HeightMapping& mapping);
// Column x, row y of the image is grid sample (x, y): the southernmost row first.
int64_t WriteHeightsPgm(std::FILE* file, const std::string& name, const HeightGrid& grid,
                        const HeightMapping& mapping);
// The heights themselves, internal units, little-endian 32-bit floats, x outer and y inner
// (a tile's map [x][y] in memory order).
void WriteHeightsRaw(std::FILE* file, const std::string& name, const HeightGrid& grid);

// Writes `bytes` whole into `file`; throws FileWriteError naming `name`.
void WriteBytes(std::FILE* file, const std::string& name, std::span<const uint8_t> bytes);

}  // namespace nesoria
