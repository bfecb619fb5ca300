// Module-wide state of land generation, kept in one place: the counter that names new
// landscapes and the tick at which the module started (the animated sea's clock).
#pragma once

#include <cstdint>

namespace nesoria {

// Counts one more landscape and returns the new count: 1 for the first of the process.
int32_t NextLandscapeNumber();
// Landscapes counted so far.
int32_t LandscapeCounter();
// Millisecond tick taken once, when the module was initialised at program start.
uint32_t LandscapeStartTime();

}  // namespace nesoria
