// The landscape settings in groups, as plain values. A landscape holds each group whole
// (BaseRandomHDS, TiledRndLandscape, NesoriaLandscape), and a land tile is made from one
// LandTileSettings value that holds them all: the tile takes each group whole, so a setting
// added to a group reaches every tile, made on a worker or on the main thread, with no copy
// to keep in step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/math/vector_types.h"
#include "random_landscape/landscape_types.h"

namespace nesoria {

// How a land tile is lit: the light map (diffuse, shadows, smoothing) and the light's colour.
struct LightingSettings {
  bool enabled = true;  // a light map from the sun; off, the tile is lit evenly
  // The way the light travels (towards the ground). The setters store it at unit length.
  Vector4f direction{-1, 0, -1, 0};
  Vector4f color{1, 1, 1, 0};
  bool shadows = false;
  bool smoothing = true;
  bool operator==(const LightingSettings&) const = default;
};

// How a land tile is painted and which material its height data names.
struct TextureSettings {
  bool landCover = false;  // painted texture materials per renderer tile (else materialName)
  std::string materialName;
  int32_t scale = 1;  // texels per map cell
  // The land-cover painter; empty, the built-in one (BaseRandomHDS::SetOnDrawTexture).
  OnDrawTextureEvent painter;
};

// The erosion steps and their switches.
struct ErosionSettings {
  RainErosion rain{true, 0.5f, 0.5f};
  LifeErosion life{true, 1.0f};
  SeaErosion sea{false, 0.01f};
  FractionErosion fraction;
  bool operator==(const ErosionSettings&) const = default;
};

// Sea levelling, and the sea surface's level and transparency.
struct SeaLevelSettings {
  bool enabled = false;
  float level = 0;         // internal height units (128 per property unit)
  float transparency = 0;  // internal height units
  bool operator==(const SeaLevelSettings&) const = default;
};

// The grid of land tiles: its extent, the tiles' size and seeds, which cells hold land.
struct TileGridSettings {
  int32_t extentX = 10000;
  int32_t extentZ = 10000;
  int32_t tileSize = 0;  // terrain units a side
  int32_t baseSeed = 0;
  int32_t worldSeed = 0;  // 0: the archipelago; else a world of its own (world_tile_seed.h)
  float density = 1.0f;   // the share of cells that hold land
  // The ambient light land tiles are painted with; unset, each keeps the one it was made with.
  std::optional<float> ambientLight;
  bool operator==(const TileGridSettings&) const = default;
};

// The limits an island's shape is drawn within, and its size (2^depth units a side).
struct IslandSettings {
  int32_t depth = 0;
  int32_t amplitudeMin = 0;
  int32_t amplitudeMax = 0;
  float roughnessMin = 0;
  float roughnessMax = 0;
  bool operator==(const IslandSettings&) const = default;
};

// Every setting a land tile is made from: what a tile job takes, whole, besides its position
// and seed. The islands' limits are the archipelago's (NesoriaLandscape); a tiled landscape of
// another kind leaves them as they are.
struct LandTileSettings {
  TileGridSettings grid;
  IslandSettings islands;
  ErosionSettings erosion;
  SeaLevelSettings sea;
  LightingSettings lighting;
  TextureSettings texture;
};

}  // namespace nesoria
