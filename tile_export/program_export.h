// The program's E key: the land tile under the camera, as the program holds it, exported to a
// directory: its heights as a 16-bit PNG on the archipelago's fixed height range, its texture
// as a PNG and a binary glTF with the sea, each with its JSON sidecar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap.h"

namespace nesoria {

class NesoriaLandscape;

// The fixed height range, property units, of the program's exports: the amplitude limits
// around the sea level, [sea level - AmplitudeMax, sea level + AmplitudeMax].
std::pair<double, double> ArchipelagoHeightRange(const NesoriaLandscape& land);

struct TileExportResult {
  bool exported = false;
  std::string note;                // one line for the window's bar
  std::vector<std::string> files;  // what was written, sidecars included
};

// Exports the land tile under `land`'s camera into `directory`, named after its grid
// position ("nesoria-p3n12-heights.png", "-texture.png", ".glb" and a .json beside each).
// Over open sea, or where the island is not generated yet, writes nothing and says so. A
// failure to write is reported in the note, not thrown. The sidecars name the landscape's
// world.
TileExportResult ExportLandTileUnderCamera(const NesoriaLandscape& land, const Bitmap24& seaImage,
                                           const std::filesystem::path& directory);

}  // namespace nesoria
