// The shape and erosion of the program's islands, for landscape tests that want its kind of
// island without the rest of its archipelago (the tests below archipelago/ cannot link its
// configuration, and a test's own density and radius keep its tiles few and known).
#pragma once

#include <cstdint>

#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

// Islands of 2^depth units a side, amplitudes 10..50 and roughness 0.4..0.7, eroded by rain
// (0.7, 0.3) and flattened into beaches 1 unit high, over a sea at level 0 that shows 10
// units deep, lit by a light map and painted at 2 texels a cell: what ConfigureArchipelago
// gives them. Density, radius, life erosion, the light's direction, the sea's surface and the
// painter are left to each test.
inline void ConfigureProgramIslands(NesoriaLandscape& land, int32_t depth = 7) {
  land.SetDepth(depth);
  land.SetAmplitudeMin(10);
  land.SetAmplitudeMax(50);
  land.SetRoughnessMin(0.4f);
  land.SetRoughnessMax(0.7f);
  land.SetSeaLevel(0);
  land.SetSeaTransparency(10);
  land.SetErosionByRain({true, 0.7f, 0.3f});
  land.SetErosionBySea({true, 1.0f});
  land.SetLighting(true);
  land.SetTextureScale(2);
}

}  // namespace nesoria
