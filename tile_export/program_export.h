// The program's E key: the land tile under the camera, as the program holds it, exported to a
// directory: its heights as a 16-bit PNG on the archipelago's fixed height range, its texture
// as a PNG and a binary glTF with the sea, each with its JSON sidecar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/bitmap.h"

namespace nesoria {

class NesoriaLandscape;

// The fixed height range, property units, of the program's exports: the amplitude limits
// around the sea level, [sea level - AmplitudeMax, sea level + AmplitudeMax].
std::pair<double, double> ArchipelagoHeightRange(const NesoriaLandscape& land);

// What came of an export: the files written, nothing to export there (open sea, an island
// not made yet), or a failure to write.
enum class TileExportOutcome { kExported, kNothingHere, kFailed };

struct TileExportResult {
  TileExportOutcome outcome = TileExportOutcome::kNothingHere;
  std::string note;                // one line for the window's bar
  std::vector<std::string> files;  // what was written, sidecars included
};

// The name every file of an export of tile (x, z) of world `worldSeed` starts with:
// "nesoria-w7-p3n12" (p and n for the signs of x and z, as the land tiles' names have).
std::string ExportStem(int32_t worldSeed, int32_t x, int32_t z);

// Exports the land tile under `land`'s camera into `directory` under names no file there has
// yet: ExportStem + "-heights.png", "-texture.png" and ".glb", each with its .json sidecar
// ("-heights.json", "-texture.json", ".json"); when any of the six is taken, the whole set
// takes the first counter free for all of them ("nesoria-w7-p3n12-2-heights.png"). The files
// are written whole or not at all. Over open sea, or where the island is not generated yet,
// writes nothing and says so (kNothingHere). A failure to write leaves no file and is
// reported as kFailed, its note "Export failed: " and the file and the cause, not thrown. The
// sidecars name the landscape's world.
TileExportResult ExportLandTileUnderCamera(const NesoriaLandscape& land, const Bitmap24& seaImage,
                                           const std::filesystem::path& directory);

}  // namespace nesoria
