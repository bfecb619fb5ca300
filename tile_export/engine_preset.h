// What an export for one engine consists of (--for): the sample count and its resampling,
// tiles, the height formats with their byte order and row order, the layer maps and the
// normal-map convention, and the file names in the output folder. Planning only: nothing
// here writes (preset_export.h does).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tile_export/engine_sizes.h"
#include "tile_export/normal_map.h"
#include "tile_export/shard.h"

namespace nesoria {

struct PresetRequest {
  Engine engine = Engine::kBlender;
  std::filesystem::path out;  // the folder written into
  int32_t samples = 0;        // samples a side asked for (--samples); 0: the engine's nearest
  int32_t tileSamples = 0;    // samples a side of each tile (--tile-samples); 0: untiled
  std::optional<NormalGreen> normalGreen;  // default: the engine's convention
  Shard shard;
};

enum class HeightFormat {
  kR16,    // raw unsigned 16-bit, little-endian
  kPng16,  // 16-bit greyscale PNG
  kExr,    // 32-bit float OpenEXR, world units
};

struct PresetPlan {
  Engine engine = Engine::kBlender;
  int32_t sourceX = 0, sourceY = 0;    // samples of the export as made
  int32_t samplesX = 0, samplesY = 0;  // the whole after resampling
  bool tiled = false;
  int32_t tileSamples = 0;  // with `tiled`: samples a side of every tile
  int32_t tilesX = 1, tilesY = 1;
  std::vector<HeightFormat> heights;
  bool r16SouthFirst = false;  // Unity reads a RAW's first row as its south edge
  // The raw 16-bit heights' extension: ".raw" for Godot, whose HTerrain importer takes no
  // ".r16" (Terrain3D reads either).
  const char* r16Extension = ".r16";
  bool greyWeights = false;  // one 8-bit map per layer
  bool splatmaps = false;    // RGBA, four layers a map
  int32_t splatSamples = 0;  // samples a side of a splatmap (Unity: a power of two)
  NormalGreen green = NormalGreen::kUp;
  bool textureAndMesh = false;  // the colour texture and a glb (Blender)

  bool Resampled() const { return samplesX != sourceX || samplesY != sourceY; }
  // Samples of tile (i, j) (j counted from the north), x and y.
  int32_t TileWidth(int32_t i) const;
  int32_t TileHeight(int32_t j) const;
  // The tile's first sample in the whole, x from the west and y from the south.
  int32_t TileX0(int32_t i) const;
  int32_t TileY0(int32_t j) const;
  // The extension of a height file: ".r16" (or r16Extension), ".png" or ".exr".
  std::string HeightExtension(HeightFormat format) const;
  // "heightmap.png", or "heightmap_x1_y0.png" for tile (1, 0) of a tiled export.
  std::string FileName(const std::string& stem, const std::string& extension, int32_t i,
                       int32_t j) const;
};

// Plans the export of `sourceX` x `sourceY` samples for `request`; throws
// std::invalid_argument with one line for a request the engine cannot take.
PresetPlan PlanPreset(const PresetRequest& request, int32_t sourceX, int32_t sourceY);

}  // namespace nesoria
