// Flat colours of the land covers, for pictures that show what an island is made of at a
// glance rather than how it looks: the map's held land tiles and the tile tool's painter.
// Under water the colour fades from the shallows' turquoise to deep blue with depth.
#pragma once

#include "archipelago/land_cover_painter.h"
#include "platform/math/vector_types.h"

namespace nesoria {

inline constexpr Vector4f cDeepSeaColour{0.06f, 0.16f, 0.40f, 1};
inline constexpr Vector4f cShallowsColour{0.40f, 0.66f, 0.64f, 1};
inline constexpr Vector4f cBeachColour{0.86f, 0.80f, 0.56f, 1};
inline constexpr Vector4f cGrassColour{0.26f, 0.52f, 0.18f, 1};
inline constexpr Vector4f cHighGrassColour{0.36f, 0.46f, 0.22f, 1};
inline constexpr Vector4f cRockColour{0.46f, 0.43f, 0.40f, 1};
inline constexpr Vector4f cSnowColour{0.95f, 0.96f, 0.98f, 1};

// a when t is 0, b when t is 1, in between linearly.
inline Vector4f MixColours(Vector4f a, Vector4f b, float t) { return a * (1 - t) + b * t; }

// Water `depth` property units deep (0 at the surface): the shallows' colour, reaching the deep
// sea's at `fullDepth` (a positive depth) and below.
Vector4f SeaColourAtDepth(float depth, float fullDepth);

// Ground `aboveSea` property units above sea level (negative under water), by height alone
// as the land-cover painter splits it: the sea colours down to `seaTransparency` units deep,
// beach below covLow, grass darkening with height, rock from two thirds of covHigh, snow from
// covHigh. The painter's slope rules (cliffs, forest) are left out: a map has no normals.
Vector4f CoverColourByHeight(float aboveSea, float seaTransparency,
                             const LandCoverThresholds& thresholds);

}  // namespace nesoria
