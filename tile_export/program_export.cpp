// The program's E key: the land tile under the camera exported to a folder.
#include "tile_export/program_export.h"

#include <exception>
#include <iterator>

#include "platform/files/atomic_file.h"

#include "archipelago/archipelago_configuration.h"
#include "random_landscape/nesoria_landscape.h"
#include "terrain/terrain_renderer.h"
#include "tile_export/export_set.h"

namespace nesoria {

namespace {

constexpr const char* cHeightsSuffix = "-heights.png";
// The files of one export and their sidecars, after the stem: the heights' and the texture's
// sidecars take their names, the mesh's the stem's.
constexpr const char* cSetSuffixes[] = {cHeightsSuffix,  "-texture.png",  ".glb",
                                        "-heights.json", "-texture.json", ".json"};

// Claims every name of one export with the same counter (the first set none of whose names
// is taken), so that the set reads as one; empty when every counter up to 999 is taken.
// Throws when the directory cannot be written.
std::vector<std::filesystem::path> ClaimExportNames(const std::filesystem::path& directory,
                                                    const std::string& stem) {
  for (int counter = 1; counter < 1000; ++counter) {
    const std::string numbered = counter == 1 ? stem : stem + "-" + std::to_string(counter);
    std::vector<std::filesystem::path> claimed;
    for (const char* suffix : cSetSuffixes) {
      std::filesystem::path path;
      try {
        path = ClaimUniqueFile(directory, numbered + suffix, "", 1);
      } catch (...) {
        for (const std::filesystem::path& p : claimed)
          std::filesystem::remove(p);
        throw;
      }
      if (path.empty()) break;
      claimed.push_back(path);
    }
    if (claimed.size() == std::size(cSetSuffixes)) return claimed;
    for (const std::filesystem::path& p : claimed)
      std::filesystem::remove(p);
  }
  return {};
}

}  // namespace

std::string ExportStem(int32_t worldSeed, int32_t x, int32_t z) {
  // "Land_p3n12_" gives "p3n12".
  const std::string name = TiledRndLandscape::LandTileName(x, z);
  return "nesoria-w" + std::to_string(worldSeed) + "-" + name.substr(5, name.size() - 6);
}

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
    result.outcome = TileExportOutcome::kFailed;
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

  ExportRequest request;
  request.heightRange = ArchipelagoHeightRange(land);
  request.mesh.sea = true;
  request.mesh.seaImage = seaImage;
  std::vector<std::filesystem::path> claimed;
  try {
    area.texture = LandTileTexture(*tile, *renderer->MaterialLibrary(), renderer->TileSize());
    claimed = ClaimExportNames(directory, ExportStem(land.WorldSeed(), x, z));
    if (claimed.empty()) {
      result.outcome = TileExportOutcome::kFailed;
      result.note =
          "Export failed: every name for tile " + where + " in " + directory.string() + " is taken";
      return result;
    }
    request.png16 = claimed[0].string();
    request.texture = claimed[1].string();
    request.glb = claimed[2].string();
    const ExportReport report = WriteExports(area, request);
    result.files = report.files;
    result.outcome = TileExportOutcome::kExported;
    std::error_code ec;
    const std::filesystem::path shown =
        std::filesystem::absolute(claimed[0], ec).lexically_normal();
    const std::string base = (ec ? claimed[0] : shown).string();
    result.note = "Island " + where +
                  " exported: " + base.substr(0, base.size() - std::string(cHeightsSuffix).size()) +
                  "*";
  } catch (const std::exception& e) {
    // The names claimed for the set are given back: no empty file stays behind.
    for (const std::filesystem::path& p : claimed) {
      std::error_code ignored;
      std::filesystem::remove(p, ignored);
    }
    result.outcome = TileExportOutcome::kFailed;
    result.note = std::string("Export failed: ") + e.what();
  }
  return result;
}

}  // namespace nesoria
