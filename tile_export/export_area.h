// What one export holds: a rectangle of land tiles (a single tile is a 1 x 1 rectangle), its
// heights on the terrain grid, its texture, and the facts a sidecar reports about it: the
// tiles' seeds, the world seed, the sea level and the size of the program's world.
//
// Axes. Terrain x runs east and terrain z north: the program's camera starts looking north.
// In the program's world (the scene, Y up) a terrain point (x, z) at height h lies at
// (-x * cell, h * unit, z * cell) with the cell size and height unit below, so north is +Z
// and east is -X, which is glTF's own "forward +Z, right -X".
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "archipelago/settings_model.h"
#include "platform/image/bitmap.h"
#include "platform/math/vector_types.h"
#include "tile_export/height_grid.h"

namespace nesoria {

class CustomRandomHDS;
class MaterialLibrary;
class TerrainRenderer;

// Sizes in the program's world units (the scene around the scaling dummy cube).
struct WorldScale {
  double cellSize = 0;    // world units per terrain unit (one height sample to the next)
  double heightUnit = 0;  // world units per internal height unit (1/128 of a property unit)
};

// The world scale of terrain drawn by `renderer` under the program's dummy cube.
WorldScale WorldScaleOf(const TerrainRenderer& renderer);
// The same for a renderer of scale `rendererScale`.
WorldScale WorldScaleOf(const Coordinates3f& rendererScale);

struct AreaTile {
  int32_t x = 0;
  int32_t z = 0;
  int32_t seed = 0;      // the tile seed the archipelago derives from the position
  bool openSea = false;  // no island here: filled at the islands' border depth
};

struct ExportArea {
  // Grid positions of the south-west and north-east tiles, inclusive.
  int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  // Made from a tile seed alone (no grid position): x0 = z0 = x1 = z1 = 0 then.
  bool fromSeed = false;
  int32_t tileSize = 128;    // terrain units a land tile spans
  int32_t textureScale = 2;  // texels per terrain unit
  // The world seed the tile seeds come from (0: the program's one world).
  int32_t worldSeed = 0;
  // The settings the tiles were made with (a place's); nullopt: the program's defaults.
  std::optional<WorldSettings> settings;
  std::vector<AreaTile> tiles;  // row by row from the south-west tile
  // (n * tileSize + 1) samples a side; sample (0, 0) at terrain (x0 * S, z0 * S).
  HeightGrid heights;
  // n * tileSize * textureScale texels a side, the first row southernmost (the tiles' own
  // bitmap order); texel (i, j) covers terrain (x0 * S + i / t, z0 * S + j / t). Empty if not
  // asked for.
  Bitmap24 texture;
  // The land cover of every texel (LandCover values), laid out as the texture; open sea is
  // sand (its floor). Empty if not asked for.
  std::vector<uint8_t> covers;
  float seaLevel = 0;       // internal units
  float openSeaHeight = 0;  // internal units: the islands' border depth, where open sea lies
  WorldScale scale;

  int32_t TilesX() const { return x1 - x0 + 1; }
  int32_t TilesZ() const { return z1 - z0 + 1; }
};

// The whole texture of a land tile held by the program's landscape: its texture-tile bitmaps
// from `library`, side by side, in the tiles' own order (first row southernmost).
// `rendererTileSize` is the renderer's tile size the texture was cut for. (A tile just made
// has its bitmaps in its product: TileTexture::Whole.)
Bitmap24 LandTileTexture(const CustomRandomHDS& tile, const MaterialLibrary& library,
                         int32_t rendererTileSize);

}  // namespace nesoria
