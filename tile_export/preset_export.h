// Writes an export planned for an engine (engine_preset.h) into its folder: for every tile
// of the plan that the shard takes, the land tiles under it are made (with the covers the
// painter picks), resampled, and written as height maps, layer weights and a normal map; the
// first shard also writes the sidecar terrain.json and IMPORT.txt. Every file of the run is
// written under a temporary name and renamed once all are complete.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tile_export/engine_preset.h"
#include "tile_export/glb_export.h"
#include "tile_export/height_grid.h"
#include "tile_export/region_export.h"

namespace nesoria {

// The largest untiled preset export, tiles a side: 4097 samples, the largest Unity and Godot
// take; larger regions go in tiles (--tile-samples).
inline constexpr int32_t cMaxPresetRegionTiles = 32;
// A tiled export makes its land tiles a few at a time: it may be far larger.
inline constexpr int32_t cMaxTiledRegionTiles = 4096;

struct PresetReport {
  std::vector<std::string> lines;  // for people to read
  std::vector<std::filesystem::path> files;
};

// The names of every file of the whole export (all shards), the tiles' as patterns
// ("heightmap_x{i}_y{j}.png"): what terrain.json lists.
std::vector<std::string> PresetFileNames(const PresetPlan& plan);

// Every file a run of `plan` (for its shard) writes, in `request.out`.
std::vector<std::filesystem::path> PresetFiles(const PresetPlan& plan,
                                               const PresetRequest& request);

// Makes and writes the export of `region` (its painter must be a cover painter) on the
// height range `range` (property units; for Godot widened to whole metres, which its
// importers take). `mesh` shapes Blender's glb. Throws naming the file
// that failed; nothing is written then.
// `makeArea` makes the land tiles of a rectangle (empty: MakeRegion).
PresetReport WritePreset(const RegionRequest& region, const PresetRequest& request,
                         const PresetPlan& plan, std::pair<double, double> range,
                         const MeshOptions& mesh,
                         const std::function<ExportArea(const RegionRequest&)>& makeArea = {});

}  // namespace nesoria
