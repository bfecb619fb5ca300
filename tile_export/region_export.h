// A rectangle of land tiles made into one export: every island generated (on worker threads
// when asked), open sea filled at the islands' border depth, and the tiles' heights and
// textures joined into one mosaic of n * Size + 1 samples a side.
//
// Seams. Neighbouring land tiles both hold the samples of their shared edge, and they differ.
// The mosaic takes each from the tile the program's terrain renderer takes it from when it
// answers a height (HeightDataSource::InterpolatedHeight): terrain x = k * Size belongs to
// land tile k (floor(x / Size)), so an interior seam comes from the tile east or north of
// it. The mosaic's own east and north edges come from its last tiles, which is where the
// renderer's last height tile there reads them too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archipelago/land_cover_painter.h"
#include "archipelago/settings_model.h"
#include "random_landscape/landscape_types.h"
#include "tile_export/export_area.h"

namespace nesoria {

// The largest region, in tiles a side: the texture is then 64 * 256 = 16384 pixels a side
// (about 0.8 GB in memory, as large as common image tools open) and the heights 8193 samples.
inline constexpr int32_t cMaxRegionTiles = 64;
// A glTF mesh of a region: at most 16 tiles a side (2049 x 2049 vertices, about 240 MB), well
// inside the 4 GB a binary glTF file can hold.
inline constexpr int32_t cMaxMeshRegionTiles = 16;

// Why the rectangle cannot be exported (one line), or "" when it can.
std::string RegionRefusal(int32_t x0, int32_t z0, int32_t x1, int32_t z1, bool withMesh);

struct RegionProgress {
  int64_t done = 0;   // islands made
  int64_t total = 0;  // islands to make
  double seconds = 0;
};

struct RegionRequest {
  int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  bool withTexture = false;
  int jobs = 1;           // worker threads; 1 makes every tile on the calling thread
  int32_t worldSeed = 0;  // the world the tiles come from
  // The settings the tiles are made with (TileMaker::SetSettings), their world seed
  // worldSeed; nullopt: the program's defaults. The painters must be made for them too.
  std::optional<WorldSettings> settings;
  OnDrawTextureEvent painter;  // empty: the built-in painter
  // The program's land-cover painter instead of `painter`, which can also record the cover
  // of every texel (`withCovers`).
  std::shared_ptr<const LandCoverPainter> coverPainter;
  bool withCovers = false;
  Bitmap24 seaImage;  // the open sea's texture, repeated as the program's sea repeats it
  std::function<void(const RegionProgress&)> onProgress;  // on the calling thread
};

// Makes the region (RegionRefusal must be ""). A failing tile ends the whole export with
// its error, after the workers have stopped.
ExportArea MakeRegion(const RegionRequest& request);

// For a process that makes many tiles, on worker threads too: blocks it frees stay with it for
// the next tile instead of going back to the system at once. Otherwise fresh pages and unmaps
// (each of which interrupts every thread of the process) cost a region's workers about as
// much as their own work. Call it once, before the threads start; it changes the C library's
// allocator for the whole process.
void KeepFreedMemoryForTiles();

}  // namespace nesoria
