// The archipelago the program flies over: every setting start-up gives the landscape, in
// start-up's order, and the land-cover thresholds derived from them. The program and the
// tile tool both configure from here, so that the tool builds the islands the program shows.
#pragma once

#include <cstdint>

#include "archipelago/land_cover_painter.h"

namespace nesoria {

class NesoriaLandscape;

// The scene's scaling dummy cube holds the camera and the terrain: one frame unit is this many
// world units.
inline constexpr float cFrameScale = 7;
// Where start-up places the camera, frame units: over terrain (-16, 16), in land tile (-1, 0).
inline constexpr float cStartFrameX = 16;
inline constexpr float cStartFrameZ = 16;
// The world's edge, frame (bar) units on either ground axis: the grid of 32-bit terrain
// coordinates that height data tiles address ends 2^31 out, and the edge lies 2^25 inside it,
// so that a tile, the view's reach and a region of land tiles added to any coordinate within
// it still fit (cCoordinateLimit, 2^31 - 2^24, is where the conversions saturate).
inline constexpr double cWorldEdge = 2147483648.0 - 33554432.0;
// The highest a camera may be above the ground, frame units.
inline constexpr double cHighestCamera = 1e6;

// Extent, depth 7, wrap-around, island density 0.4, seed, amplitudes 10..50, roughness
// 0.4..0.7, sea level 0 and transparency 10, the animated sea "Sea" and its waves, rain,
// sea and life erosion, the ambient light land tiles are painted with, light direction,
// lighting without shadows, land cover and texture scale 2. Not the painter or the camera:
// they belong to the program.
void ConfigureArchipelago(NesoriaLandscape& n);
// covLow at the beach height, covHigh at 0.9 of the highest amplitude, 2 and 65 degrees.
LandCoverThresholds ArchipelagoCoverThresholds(const NesoriaLandscape& n);

// Whether the program shows open sea at grid position (x, z): a default tile of the density
// test. The renderer asks that test before it looks for a land tile, so the island start-up
// makes on the camera's tile without the test stays unseen where the test says sea (tile
// (-1, 0) of world 0). Draws from this thread's random generator.
bool ShowsOpenSea(const NesoriaLandscape& n, int32_t x, int32_t z);

}  // namespace nesoria
