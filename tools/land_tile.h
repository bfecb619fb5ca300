// One land tile generated the way the archipelago makes its islands, for the tile tool,
// tests and benchmarks: the tile's own seed, depth, amplitude and roughness drawn from the
// tile seed, the program's settings copied on, an island primer, the fractal heights, the
// erosion steps, normals, light map and texture. The land tile is a slave FractalHDS that
// holds the terrain renderer (for its scale, tiling and material library).
#pragma once

#include <cstdint>
#include <string>

#include "random_landscape/fractal_hds.h"

namespace nesoria {

// The landscape-wide settings that the program gives every land tile.
struct LandTileSettings {
  int32_t depth = 7;  // 128 cells a side
  int32_t amplitudeMin = 10;
  int32_t amplitudeMax = 50;  // exclusive
  float roughnessMin = 0.4f;
  float roughnessMax = 0.7f;
  float seaLevel = 0;          // property units
  float seaTransparency = 10;  // property units
  RainErosion rain{true, 0.7f, 0.3f};
  LifeErosion life{true, 2.0f};
  SeaErosion seaErosion{true, 1.0f};
  bool sea = false;  // sea levelling
  bool lighting = true;
  bool shadows = false;
  bool lightSmoothing = true;
  Vector4f lightDirection{-0.8660254f, -0.5f, -0.8660254f, 0};
  Vector4f lightColor{1, 1, 1, 0};
  bool landCover = true;
  int32_t textureScale = 2;
  OnDrawTextureEvent painter;  // empty: the built-in painter
};

// The land tile's component name for grid position (x, z): "Land_p0n12_" and the like.
std::string LandTileName(int32_t x, int32_t z);

// Makes `tile` a land tile at grid position (x, z) served by `renderer` (bounded while being
// set up, renderer stored, named by its position), as the tiled landscape does before it
// generates one. The renderer must outlive the tile.
void AttachLandTile(FractalHDS& tile, TerrainRenderer& renderer, int32_t x, int32_t z);

// From the tile seed: the fractal seed, depth, amplitude and roughness drawn in that order,
// the settings copied on, wrap-around, and the island primer (border SeaTransparency under
// the sea, centre between the sea and half the amplitude). Leaves the generator after the
// primer's draw.
void PrimeLandTile(FractalHDS& tile, int32_t tileSeed, const LandTileSettings& settings);
// The erosion steps whose switches are on: rain, life, sea; then sea levelling.
void ErodeLandTile(FractalHDS& tile);
// Normals, then the light map (lighting on) or a uniform one.
void LightLandTile(FractalHDS& tile);
// The whole generation: PrimeLandTile, BuildHeightField, ErodeLandTile, LightLandTile,
// BuildTexture, and the normal and light maps released. The tile must be attached.
void GenerateLandTile(FractalHDS& tile, int32_t tileSeed, const LandTileSettings& settings);

}  // namespace nesoria
