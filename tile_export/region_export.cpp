// A rectangle of land tiles made into one export, open sea filled at the islands' border depth.
#include "tile_export/region_export.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/assertion.h"
#include "platform/jobs/parallel_tasks.h"
#include "tile_export/tile_maker.h"

namespace nesoria {

namespace {

using Clock = std::chrono::steady_clock;

// How often the calling thread reports progress while workers make tiles. Workers do not wake
// it for every tile: each wake-up would take a core from them for a moment.
constexpr auto cProgressPeriod = std::chrono::milliseconds(100);
// The program's sea texture repeats every 100 terrain units (its texture coordinate is 0.01
// per sample).
constexpr double cSeaTextureRepeat = 100;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Fraction(double v) { return v - std::floor(v); }

// The mosaic's samples a tile writes: tiles write disjoint samples, each its own first row
// and column and, only at the mosaic's east and north edges, its last.
struct TileSamples {
  int32_t columns, rows;
};
TileSamples SamplesOf(const ExportArea& area, int32_t ti, int32_t tj) {
  const int32_t s = area.tileSize;
  return {ti == area.TilesX() - 1 ? s + 1 : s, tj == area.TilesZ() - 1 ? s + 1 : s};
}

// Writes one made tile into the mosaic.
void Place(ExportArea& area, int32_t ti, int32_t tj, const MadeTile& tile) {
  const int32_t s = area.tileSize;
  const auto [columns, rows] = SamplesOf(area, ti, tj);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c)
      area.heights.At(ti * s + c, tj * s + r) = tile.heights.At(c, r);
  if (!area.covers.empty()) {
    const int32_t side = s * area.textureScale;
    const size_t width = size_t(area.TilesX()) * size_t(side);
    for (int32_t y = 0; y < side; ++y)
      std::memcpy(area.covers.data() + (size_t(tj) * side + size_t(y)) * width + size_t(ti) * side,
                  tile.covers.data() + size_t(y) * side, size_t(side));
  }
  if (area.texture.Empty()) return;
  const int32_t side = tile.texture.Width();
  for (int32_t y = 0; y < side; ++y)
    std::memcpy(area.texture.ScanLine(tj * side + y) + size_t(ti) * size_t(side) * 3,
                tile.texture.ScanLine(y), size_t(side) * 3);
}

// Fills an open-sea tile: its samples at the open sea's height and, with a texture, its texels from
// the sea image as the program's sea lays it, or plain blue.
void FillSea(ExportArea& area, int32_t ti, int32_t tj, const Bitmap24& sea) {
  const int32_t s = area.tileSize;
  const auto [columns, rows] = SamplesOf(area, ti, tj);
  for (int32_t r = 0; r < rows; ++r)
    std::fill_n(&area.heights.At(ti * s, tj * s + r), columns, area.openSeaHeight);
  if (!area.covers.empty()) {
    const int32_t side = s * area.textureScale;
    const size_t width = size_t(area.TilesX()) * size_t(side);
    for (int32_t y = 0; y < side; ++y)
      std::fill_n(area.covers.data() + (size_t(tj) * side + size_t(y)) * width + size_t(ti) * side,
                  side, uint8_t(LandCover::kSand));
  }
  if (area.texture.Empty()) return;
  const int32_t t = area.textureScale, side = s * t;
  for (int32_t y = 0; y < side; ++y) {
    const int32_t gy = tj * side + y;
    uint8_t* line = area.texture.ScanLine(gy);
    int32_t row = 0;
    if (!sea.Empty()) {
      const double v =
          Fraction((double(area.z0) * area.tileSize + double(gy) / t) / cSeaTextureRepeat);
      // Textures upload with their first row at the top (t = 1); the sea's t grows north.
      row = sea.Height() - 1 - std::min(sea.Height() - 1, int32_t(v * sea.Height()));
    }
    for (int32_t x = 0; x < side; ++x) {
      const int32_t gx = ti * side + x;
      Color32 c = RGB(0, 0, 255);
      if (!sea.Empty()) {
        const double u =
            Fraction((double(area.x0) * area.tileSize + double(gx) / t) / cSeaTextureRepeat);
        c = sea.Pixel(std::min(sea.Width() - 1, int32_t(u * sea.Width())), row);
      }
      uint8_t* p = line + size_t(gx) * 3;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  }
}

}  // namespace

std::string RegionRefusal(int32_t x0, int32_t z0, int32_t x1, int32_t z1, bool withMesh) {
  const auto text = [&] {
    return std::to_string(x0) + "," + std::to_string(z0) + "," + std::to_string(x1) + "," +
           std::to_string(z1);
  };
  if (x1 < x0 || z1 < z0)
    return "--region " + text() + ": X1 must not be below X0, nor Z1 below Z0";
  const int64_t nx = int64_t(x1) - x0 + 1, nz = int64_t(z1) - z0 + 1;
  const int64_t limit = withMesh ? cMaxMeshRegionTiles : cMaxRegionTiles;
  if (nx > limit || nz > limit)
    return "--region " + text() + " is " + std::to_string(nx) + " x " + std::to_string(nz) +
           " tiles; at most " + std::to_string(limit) + " x " + std::to_string(limit) +
           (withMesh ? " with --glb" : "") + " (see --help)";
  return "";
}

ExportArea MakeRegion(const RegionRequest& request) {
  const Clock::time_point start = Clock::now();
  // Also makes every tile when there are no workers.
  NESORIA_ASSERT(!request.settings || request.settings->worldSeed == request.worldSeed);
  TileMaker planner(request.painter, request.worldSeed);
  if (request.settings) planner.SetSettings(*request.settings);
  if (request.coverPainter) planner.SetCoverPainter(request.coverPainter);
  ExportArea area;
  area.worldSeed = request.worldSeed;
  area.settings = request.settings;
  area.x0 = request.x0;
  area.z0 = request.z0;
  area.x1 = request.x1;
  area.z1 = request.z1;
  area.tileSize = planner.LandTileSize();
  area.textureScale = planner.TextureScale();
  area.seaLevel = planner.SeaLevel();
  area.openSeaHeight = planner.BorderDepth();
  area.scale = planner.Scale();
  const int32_t nx = area.TilesX(), nz = area.TilesZ(), s = area.tileSize;
  // Every sample and texel is written once, by the tile it belongs to. Left uninitialised
  // until then, the mosaic's tens of MB of fresh pages are touched by the workers in parallel.
  area.heights = HeightGrid(nx * s + 1, nz * s + 1, HeightGrid::Uninitialised{});
  if (request.withTexture) {
    const int32_t side = s * area.textureScale;
    area.texture = Bitmap24(nx * side, nz * side, Bitmap24::Uninitialised{});
  }
  const bool withCovers = request.withCovers && request.coverPainter;
  if (withCovers) {
    const size_t side = size_t(s) * size_t(area.textureScale);
    area.covers.resize(size_t(nx) * side * size_t(nz) * side);
  }

  // The work: every island to make, then every open-sea tile to fill.
  std::vector<size_t> work;
  std::vector<size_t> seas;
  // 64-bit counters: a region may end at the largest grid position.
  for (int64_t zz = area.z0; zz <= area.z1; ++zz)
    for (int64_t xx = area.x0; xx <= area.x1; ++xx) {
      const int32_t x = int32_t(xx), z = int32_t(zz);
      const AreaTile tile{x, z, planner.TileSeed(x, z), planner.ShowsOpenSea(x, z)};
      (tile.openSea ? seas : work).push_back(area.tiles.size());
      area.tiles.push_back(tile);
    }
  const size_t islands = work.size();
  work.insert(work.end(), seas.begin(), seas.end());

  RegionProgress progress{0, int64_t(islands), 0};
  const auto report = [&](int64_t done) {
    progress.done = done;
    progress.seconds = Seconds(start);
    if (request.onProgress) request.onProgress(progress);
  };
  // Makes and places an island, or fills an open-sea tile; true for an island (progress
  // counts those).
  const auto doOne = [&](TileMaker& maker, size_t index) {
    const AreaTile& tile = area.tiles[index];
    const int32_t ti = tile.x - area.x0, tj = tile.z - area.z0;
    if (tile.openSea) {
      FillSea(area, ti, tj, request.seaImage);
      return false;
    }
    Place(area, ti, tj, maker.Make(tile.x, tile.z, tile.seed, request.withTexture, withCovers));
    return true;
  };

  report(0);
  // Each worker makes its tiles with a maker of its own, made on its own thread.
  std::vector<std::unique_ptr<TileMaker>> makers(size_t(std::max(request.jobs, 1)));
  std::atomic<int64_t> done{0};
  int64_t reported = 0;
  ParallelTasks pool;
  pool.jobs = request.jobs;
  pool.period = cProgressPeriod;
  pool.whileWaiting = [&] {
    if (const int64_t now = done; now != reported) report(reported = now);
  };
  pool.Run(work.size(), [&](size_t i, int worker) {
    if (request.jobs <= 1) {
      if (doOne(planner, work[i])) ++done;
      return;
    }
    std::unique_ptr<TileMaker>& maker = makers[size_t(worker)];
    if (!maker) {
      maker = std::make_unique<TileMaker>(request.painter, request.worldSeed);
      if (request.settings) maker->SetSettings(*request.settings);
      if (request.coverPainter) maker->SetCoverPainter(request.coverPainter);
    }
    if (doOne(*maker, work[i])) done.fetch_add(1, std::memory_order_relaxed);
  });
  return area;
}

void KeepFreedMemoryForTiles() {
  // Blocks up to 32 MB (a tile's are far smaller) come from the allocator's heaps, not from
  // maps of their own; freed memory is returned only beyond 1 GB; heaps grow 64 MB at a time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
}

}  // namespace nesoria
