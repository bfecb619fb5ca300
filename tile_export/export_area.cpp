// What one export holds: a rectangle of land tiles, its heights, texture and facts.
#include "tile_export/export_area.h"

#include <cstring>
#include <stdexcept>

#include "archipelago/archipelago_configuration.h"
#include "platform/gl/material_library.h"
#include "random_landscape/custom_random_hds.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

WorldScale WorldScaleOf(const TerrainRenderer& renderer) { return WorldScaleOf(renderer.Scale()); }

WorldScale WorldScaleOf(const Coordinates3f& s) {
  // The renderer draws a sample per unit of its x and y and 128 height units per unit of its
  // z, scaled by its own scale, inside the dummy cube.
  return {double(cFrameScale) * s.x, double(cFrameScale) * s.z / VerticalScalingFactor};
}

Bitmap24 LandTileTexture(const CustomRandomHDS& tile, const MaterialLibrary& library,
                         int32_t rendererTileSize) {
  if (rendererTileSize <= 0) throw std::invalid_argument("LandTileTexture: no renderer tile size");
  const int32_t tiles = tile.Size() / rendererTileSize;
  const int32_t side = rendererTileSize * tile.TextureScale();
  Bitmap24 whole(tiles * side, tiles * side);
  for (int32_t yy = 0; yy < tiles; ++yy)
    for (int32_t xx = 0; xx < tiles; ++xx) {
      const LibMaterial* material = library.LibMaterialByName(tile.TileMaterialName(xx, yy));
      if (!material || material->TextureImage().Width() != side ||
          material->TextureImage().Height() != side)
        throw std::runtime_error("land tile " + tile.Name() + " has no texture " +
                                 tile.TileMaterialName(xx, yy));
      const Bitmap24& part = material->TextureImage();
      for (int32_t y = 0; y < side; ++y)
        std::memcpy(whole.ScanLine(yy * side + y) + size_t(xx) * size_t(side) * 3, part.ScanLine(y),
                    size_t(side) * 3);
    }
  return whole;
}

}  // namespace nesoria
