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

}  // namespace nesoria
