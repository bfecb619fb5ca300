// The sea surface laid over every terrain tile that reaches down to the sea: a ten-point
// triangle fan per tile (centre, then corners and edge mid-points around), coloured light
// blue and made more opaque with the water's depth, flat with a scrolling texture or
// swinging in travelling waves. This file computes the vertices; drawing is in
// nesoria_sea.cpp.
#pragma once

#include <array>
#include <cstdint>

#include "platform/math/vector_types.h"
#include "terrain/height_data.h"

namespace nesoria {

struct SeaVertex {
  // Terrain drawing frame, relative to the render origin: samples + half a tile, height in
  // internal units.
  Vector3f position;
  TexPoint texCoord;
  Vector4f colour;  // (r, g, b, alpha)
};

// Sea level and transparency in internal height units; wave amplitude in property units.
struct SeaSettings {
  float seaLevel = 0;
  float seaTransparency = 0;
  float waveAmplitude = 2;
  float waveSpeed = 20;
  // The renderer's origin, samples: positions are relative to it, and the texture and the
  // waves take its share, worked out in double once (SeaAtOrigin), so that they neither jump
  // nor coarsen far out. All zero at the zero origin.
  int32_t originX = 0, originY = 0;
  float originTexS = 0, originTexT = 0;  // the origin's texture coordinates, modulo 1
  float originPhase = 0;                 // the origin's share of the waves' phase, modulo 2 pi
};

// `sea` with the render origin (originX, originY) and its shares.
SeaSettings SeaAtOrigin(SeaSettings sea, int32_t originX, int32_t originY);

// The fan of a tile with last sample index s: centre, then the corners and edge mid-points
// once around, closing on the first corner.
std::array<std::array<int32_t, 2>, 10> SeaFanPoints(int32_t s);

// False for a ready tile lying wholly above the sea (its lowest height above sea level).
bool SeaCoversTile(HeightData& tile, float seaLevel);
// Depth factor: 1 over a tile without data; else the depth below the sea over the
// transparency depth, clamped to [0.5, 1] (0.5 at and above the sea level, and where a zero
// transparency leaves no depth to measure).
float SeaDepthAlpha(const HeightData& tile, int32_t rx, int32_t ry, const SeaSettings& sea);
// Time of the static sea: the fractional second of the tick count, a saw tooth 0..1.
float StaticSeaTime(uint32_t tickCount);
// Time of the animated sea: tens of seconds since `startTick` (unsigned 32-bit difference).
float DynamicSeaTime(uint32_t tickCount, uint32_t startTick);
// The vertex above sample (rx, ry) of `tile` at time t.
SeaVertex StaticSeaVertex(const HeightData& tile, int32_t rx, int32_t ry, float t,
                          const SeaSettings& sea);
SeaVertex DynamicSeaVertex(const HeightData& tile, int32_t rx, int32_t ry, float t,
                           const SeaSettings& sea);

// With the horizon, the near sea turns opaque toward its end, as the far sea beyond it is:
// there the shallows (the ground seen through the sea) would end in a lighter band. Distances
// along the ground from the eye at (eyeX, eyeY), drawing frame samples as SeaVertex's.
struct SeaOpaqueFar {
  float eyeX = 0, eyeY = 0;
  float from = 0, to = 0;  // as it is within `from`, opaque from `to` on; `to` 0: off
};
// `v`'s alpha raised toward 1 by the share of the way from `from` to `to` at which it lies, and
// its colour that of water of the new alpha.
void MakeFarSeaOpaque(SeaVertex& v, const SeaOpaqueFar& far);

// The sea's texture coordinates above sample (x, y) of the land (in double: anywhere in the
// world) at time t of the animated (`dynamic`) or static sea, each modulo 1, without the animated
// sea's ripple: the far sea's quads are too large to carry it. The near sea's vertices have
// these (up to the ripple's 0.0022), whatever the render origin, so that a far sea taking them
// scrolls with the near one; `rendererTileSize` is the near sea's fans' (their drawing frame is
// shifted by half of it).
TexPoint SeaTexCoordsAt(double x, double y, float t, bool dynamic, int32_t rendererTileSize);

}  // namespace nesoria
