// The archipelago the program flies over: every setting start-up gives the landscape, in
// start-up's order, and the land-cover thresholds derived from them. The program and the
// tile tool both configure from here, so that the tool builds the islands the program shows.
#pragma once

#include "archipelago/land_cover_painter.h"

namespace nesoria {

class NesoriaLandscape;

// Extent, depth 7, wrap-around, island density 0.4, seed, amplitudes 10..50, roughness
// 0.4..0.7, sea level 0 and transparency 10, the animated sea "Sea" and its waves, rain,
// sea and life erosion, ambient light, light direction, lighting without shadows, land
// cover and texture scale 2. Not the painter or the camera: they belong to the program.
void ConfigureArchipelago(NesoriaLandscape& n);
// covLow at the beach height, covHigh at 0.9 of the highest amplitude, 2 and 65 degrees.
LandCoverThresholds ArchipelagoCoverThresholds(const NesoriaLandscape& n);

}  // namespace nesoria
