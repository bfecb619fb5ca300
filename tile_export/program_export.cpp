#include "tile_export/program_export.h"

#include <exception>

#include "archipelago/archipelago_configuration.h"
#include "random_landscape/nesoria_landscape.h"
#include "terrain/terrain_renderer.h"
#include "tile_export/export_set.h"

namespace nesoria {

std::pair<double, double> ArchipelagoHeightRange(const NesoriaLandscape& land) {
  const double sea = land.SeaLevel(), amplitude = land.AmplitudeMax();
  return {sea - amplitude, sea + amplitude};
}

TileExportResult ExportLandTileUnderCamera(const NesoriaLandscape& land, const Bitmap24& seaImage,
                                           const std::filesystem::path& directory) {
  TileExportResult result;
  int32_t x = 0, z = 0;
  land.CameraPosition(x, z);
  const std::string where = "(" + std::to_string(x) + ", " + std::to_string(z) + ")";
  // What the program shows decides: the start tile's island stays unseen on a default tile.
  // The density test draws from the random generator; a generation under way keeps its
  // sequence, because the message pump restores the state around whatever it runs.
  if (ShowsOpenSea(land, x, z)) {
    result.note = "No island here: tile " + where + " is open sea";
    return result;
  }
  const CustomRandomHDS* tile = nullptr;
  for (const auto& t : land.LandTiles())
    if (t->LandTileInfo().x == x && t->LandTileInfo().z == z && t->LandTileInfo().State == hdsReady)
      tile = t.get();
  if (!tile) {
    result.note = "The island of tile " + where + " is not made yet; try again shortly";
    return result;
  }

  const TerrainRenderer* renderer = land.TerrainRenderer();
  if (!renderer || !renderer->MaterialLibrary()) {
    result.note = "Export failed: the landscape has no renderer";
    return result;
  }
  ExportArea area;
  area.x0 = area.x1 = x;
  area.z0 = area.z1 = z;
  area.tileSize = tile->Size();
  area.textureScale = tile->TextureScale();
  area.worldSeed = land.WorldSeed();
  area.tiles.push_back({x, z, land.LandTileSeed(x, z), false});
  area.heights = GridOfMap(tile->HeightMap());
  area.seaLevel = land.InternalSeaLevel();
  area.openSeaHeight = land.InternalSeaLevel() - land.InternalSeaTransparency();
  area.scale = WorldScaleOf(*renderer);

  // "Land_p3n12_" names the files "nesoria-p3n12...".
  const std::string name = TiledRndLandscape::LandTileName(x, z);
  const std::filesystem::path base = directory / ("nesoria-" + name.substr(5, name.size() - 6));
  ExportRequest request;
  request.png16 = base.string() + "-heights.png";
  request.texture = base.string() + "-texture.png";
  request.glb = base.string() + ".glb";
  request.heightRange = ArchipelagoHeightRange(land);
  request.mesh.sea = true;
  request.mesh.seaImage = seaImage;
  try {
    area.texture = LandTileTexture(*tile, *renderer->MaterialLibrary(), renderer->TileSize());
    const ExportReport report = WriteExports(area, request);
    result.files = report.files;
    result.exported = true;
    std::error_code ec;
    const std::filesystem::path shown = std::filesystem::absolute(base, ec).lexically_normal();
    result.note = "Island " + where + " exported: " + (ec ? base : shown).string() + "*";
  } catch (const std::exception& e) {
    result.note = std::string("Export failed: ") + e.what();
  }
  return result;
}

}  // namespace nesoria
