// IMPORT.txt: the values to type into an engine's import dialog for a preset export, worked
// out from the plan and the export's size and height range. One world unit is one metre.
#pragma once

#include <string>
#include <vector>

#include "tile_export/engine_preset.h"

namespace nesoria {

struct ExportMeasures {
  double extentX = 0, extentY = 0;      // metres from the west to the east edge, south to north
  double minHeight = 0, maxHeight = 0;  // metres: what 0 and 65535 stand for
  std::vector<std::string> layers;      // layer names in the order of the maps
  // Metres east and north of the archipelago's origin (terrain 0, 0) of the export's west and
  // south edges, where neighbouring exports line up.
  double west = 0, south = 0;
};

// The text of IMPORT.txt.
std::string ImportNotes(const PresetPlan& plan, const ExportMeasures& m);

}  // namespace nesoria
