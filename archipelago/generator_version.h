// The version of what the generator makes: the same world seed and settings give the same land
// tiles for as long as it stays the same. It changes only when a tile would change (new
// fractal, erosion or painting arithmetic, a new meaning of a setting), not with every release
// of the program (archipelago/version.h), so that place codes and recorded flights stay good
// across releases that leave the islands as they were.
#pragma once

#include <cstdint>

namespace nesoria {

inline constexpr int32_t cGeneratorVersion = 1;

}  // namespace nesoria
