// The E key's export of the land tile under the camera.
#include "app/world/export_key.h"

#include <system_error>

#include "app/world/world.h"
#include "random_landscape/nesoria_landscape.h"
#include "tile_export/program_export.h"

namespace nesoria {

ExportKey::Note ExportKey::Export() {
  NesoriaLandscape* landscape = world_.Landscape();
  if (!landscape) return {};
  std::error_code ec;
  // An existing folder is no error and leaves `ec` clear; a failure comes back in it instead of
  // being thrown, and becomes the note.
  std::filesystem::create_directories(folder_, ec);
  if (ec)
    return {"Export failed: cannot make the folder " + folder_.string() + ": " + ec.message(),
            true};
  const TileExportResult r =
      ExportLandTileUnderCamera(*landscape, world_.Painter().Images().sea, folder_);
  // Only kFailed marks the note as failed; with other outcomes the text is passed on as plain
  // information.
  return {r.note, r.outcome == TileExportOutcome::kFailed};
}

}  // namespace nesoria
