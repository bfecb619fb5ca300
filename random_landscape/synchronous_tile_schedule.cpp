// The synchronous schedule: the missing land tiles made on the landscape's own thread.
#include <cmath>
#include <vector>

#include "platform/base/scope_exit.h"
#include "random_landscape/tile_schedule.h"
#include "random_landscape/tiled_landscape.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

// One tile wider than the generation radius, the same limit past which Update may evict, so a tile
// kept on a jump is not at once up for eviction.
int32_t SynchronousTileSchedule::KeepRadius() const { return land_.generationRadius_ + 1; }

bool SynchronousTileSchedule::Busy() const { return land_.landTileComputing_; }

std::string SynchronousTileSchedule::Task() const {
  const CustomRandomHDS* tile = land_.ComputedLandTile();
  return tile ? tile->Task() : std::string("Idle");
}

int32_t SynchronousTileSchedule::TaskProgress() const {
  const CustomRandomHDS* tile = land_.ComputedLandTile();
  return tile ? tile->TaskProgress() : 0;
}

void SynchronousTileSchedule::MakeRing(int32_t cx, int32_t cz, bool startingTile) {
  TiledRndLandscape& l = land_;
  struct Cell {
    int32_t x, z;
  };
  // Gathered before anything is made, so that the ring's total is known from the first tile on and
  // progress counts only tiles really missing.
  std::vector<Cell> cells;
  // A starting tile is made even where the cell is a default one; otherwise default cells are left
  // out.
  if (!l.FindLandTileAt(cx, cz) && (startingTile || !l.isDefaultTile_(cx, cz)))
    cells.push_back({cx, cz});
  for (const RelativeCoordinate& o : l.genRadius_) {
    const int32_t x = cx + o.dx, z = cz + o.dz;
    if (!l.isDefaultTile_(x, z) && !l.FindLandTileAt(x, z)) cells.push_back({x, z});
  }
  l.ring_ = {0, int32_t(cells.size())};
  // Clears the progress on every way out, including the early return when a stop is asked for.
  const ScopeExit done([&l] { l.ring_ = {}; });
  for (const Cell& c : cells) {
    const bool centre = c.x == cx && c.z == cz;
    // Start-up makes its first tile unasked: the camera needs ground under it.
    if (!(centre && startingTile) && l.onStopInitialize_ && l.onStopInitialize_()) return;
    l.CreateAndComputeLandTile(c.x, c.z);
    ++l.ring_.done;
    if (centre && startingTile) l.ScaleCameraToGround();
  }
}

void SynchronousTileSchedule::Update() {
  TiledRndLandscape& l = land_;
  int32_t cx0, cz0;
  l.CameraPosition(cx0, cz0);
  // The second test makes a settled camera cheap: no scan until it enters another tile.
  if (l.mapUpdating_ || (cx0 == l.oldCamX_ && cz0 == l.oldCamZ_)) return;
  // Set up after the test above, so a call turned away because an update is running does not clear
  // that update's flag.
  const ScopeExit done([&l] { l.mapUpdating_ = false; });
  for (const RelativeCoordinate& o : l.genRadius_) {
    l.mapUpdating_ = true;
    int32_t cx = cx0 + o.dx, cz = cz0 + o.dz;
    l.ConstrainTileIndex(cx, cz);
    if (l.isDefaultTile_(cx, cz)) continue;
    bool ready = false;
    for (const auto& tile : l.landTiles_)
      if (tile->LandTileInfo().x == cx && tile->LandTileInfo().z == cz &&
          tile->LandTileInfo().State == hdsReady)
        ready = true;
    if (ready || l.landTileComputing_) continue;

    if (int32_t(l.landTiles_.size()) >= l.landTileCapacity_ && !l.landTiles_.empty()) {
      // Drop the farthest tile (the first one wins ties) if it lies beyond the disc's rim.
      size_t farthest = 0;
      // Below any real distance, so the first tile is always taken, even one at distance 0.
      int64_t farthestDist = -1;
      for (size_t i = 0; i < l.landTiles_.size(); ++i) {
        const int64_t dx = int64_t(cx0) - l.landTiles_[i]->LandTileInfo().x;
        const int64_t dz = int64_t(cz0) - l.landTiles_[i]->LandTileInfo().z;
        if (dx * dx + dz * dz > farthestDist) {
          farthestDist = dx * dx + dz * dz;
          farthest = i;
        }
      }
      // With a radius of 3 the limit is 4: a tile at offset (4, 0) stays, one at (4, 1), about
      // 4.12 away, goes. If none goes, the new tile is still made, and the capacity is exceeded.
      if (std::sqrt(double(farthestDist)) > double(l.generationRadius_ + 1))
        l.landTiles_.erase(l.landTiles_.begin() + std::ptrdiff_t(farthest));
    }
    l.CreateAndComputeLandTile(cx, cz);
    // Leaves the remembered camera tile as it was, so the next call scans again and makes the next
    // missing tile.
    return;
  }
  l.oldCamX_ = cx0;
  l.oldCamZ_ = cz0;
}

}  // namespace nesoria
