// The far field: the land tiles beyond the near field, kept as far tiles (far_tile.h) out to a
// radius of land tiles around the camera. Its own workers make them from the same recipe as
// the near field's, nearest first, and only while the near field has nothing outstanding, so
// that the near ring always comes first; a far order waits for at most one tile in hand. Near
// tiles already made are offered instead of being made twice. Orders that leave the radius
// are cancelled and tiles beyond it dropped, so the memory held stays bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "random_landscape/far_tile.h"
#include "random_landscape/land_tile_workers.h"

namespace nesoria {

// What the far field asks of the landscape it continues.
struct FarFieldSource {
  std::function<bool(int32_t x, int32_t z)> isOpenSea;  // no land tile there (the density test)
  std::function<int32_t(int32_t x, int32_t z)> seed;    // the land tile's seed
  std::function<LandTileRecipe()> recipe;               // as the near field makes tiles now
  std::function<bool()> nearBusy;                       // the near field has tiles to make or adopt
};

class FarField {
public:
  using Cell = std::pair<int32_t, int32_t>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  struct Entry {
    std::unique_ptr<FarTile> tile;
    std::chrono::steady_clock::time_point arrival;  // when it joined: the view fades it in
  };

  // Starts `threads` workers (at least 1). Every function of `source` must be set.
  FarField(int threads, FarFieldSource source);
  ~FarField();
  FarField(const FarField&) = delete;
  FarField& operator=(const FarField&) = delete;

  // Land tiles made around the camera's tile: those whose centre lies within `tiles` (>= 1;
  // std::invalid_argument otherwise) of its centre. Held tiles and orders beyond one more are
  // dropped.
  int32_t Radius() const { return radius_; }
  void SetRadius(int32_t tiles);
  // Orders at most this many tiles at a time (1 by default, at least 1).
  void SetMaxOutstanding(int32_t n) { maxOutstanding_ = std::max(1, n); }
  // Where arrival times are read (tests give a fake clock); steady_clock by default.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // One frame's work, cheap: takes the finished tiles, and on a new camera tile cancels the
  // orders and drops the tiles out of reach; then, unless the near field is busy, orders the
  // nearest missing tiles.
  void Update(int32_t cameraX, int32_t cameraZ);
  // As Update, whether the near field is busy or not (its caller has made the near field's
  // tiles) and with an order for every worker: true once every land tile within the radius is
  // held. A film's frame calls it until then, waiting for the workers between calls, so that
  // what the frame shows does not depend on how fast they are.
  bool UpdateAll(int32_t cameraX, int32_t cameraZ);
  // A near land tile, reduced: held from now on (it replaces no tile held, and its order, if
  // any, is cancelled). Ignored beyond the radius.
  void Offer(FarTile tile);
  // Drops every tile and order: the land tiles are made from other settings from now on.
  void Clear();

  const std::map<Cell, Entry>& Tiles() const { return tiles_; }
  // Changes whenever a tile joins or leaves.
  uint64_t Version() const { return version_; }
  // Memory held by the tiles.
  size_t Bytes() const { return bytes_; }
  // The most they held at once.
  size_t PeakBytes() const { return peakBytes_; }
  LandTileWorkers& Workers() { return workers_; }
  // Cells in order of distance from (0, 0) within `radius`, ties broken by angle: the order far
  // tiles are made in around the camera's tile.
  static std::vector<Cell> OrderOfMaking(int32_t radius);

private:
  bool OpenSea(int32_t x, int32_t z);
  bool Within(const Cell& c, int32_t radius) const;
  void Take(MadeLandTile made);
  // Takes the finished tiles and follows the camera's tile (Update's first half).
  void Follow(int32_t cameraX, int32_t cameraZ);
  // Orders the nearest missing tiles, up to `outstanding` at a time.
  void OrderMissing(int32_t cameraX, int32_t cameraZ, size_t outstanding);
  void Insert(std::unique_ptr<FarTile> tile);

  FarFieldSource source_;
  int32_t radius_ = 16;
  int32_t maxOutstanding_ = 1;
  std::vector<Cell> order_;  // OrderOfMaking(radius_)
  size_t next_ = 0;          // where in order_ the search for a missing tile goes on
  Cell camera_{INT32_MIN, INT32_MIN};
  uint64_t batch_ = 1;
  std::shared_ptr<const LandTileRecipe> recipe_;  // made at the first order of a batch
  std::map<Cell, Entry> tiles_;
  std::map<Cell, bool> openSea_;
  uint64_t version_ = 0;
  size_t bytes_ = 0;
  size_t peakBytes_ = 0;
  Clock clock_;
  LandTileWorkers workers_;  // last: its threads stop first
};

// A tile just made, reduced with its texture bitmaps: the reduction the far field's workers do.
FarTile ReduceMadeLandTile(int32_t x, int32_t z, const LandTileProduct& made);

}  // namespace nesoria
