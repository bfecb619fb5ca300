// The far field's tiles: ordering nearest first after the near field, cancelling, dropping.
#include "random_landscape/far_field.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "random_landscape/custom_random_hds.h"
#include "random_landscape/random_generator.h"

namespace nesoria {

namespace {
// The far field's workers are the nicest of all: what they make only adds to the view, so
// they take what neither the frames nor the near field's workers want.
constexpr int cFarWorkerNiceness = 19;
}  // namespace

// Dereferences made.tile without a test, so the product must hold a tile; the texture is read part
// by part through the callback.
FarTile ReduceMadeLandTile(int32_t x, int32_t z, const LandTileProduct& made) {
  return ReduceLandTile(
      x, z, *made.tile, [&](int32_t i, int32_t j) { return made.texture.Part(i, j); },
      made.texture.tileSize);
}

FarField::FarField(int threads, FarFieldSource source)
    : source_(std::move(source)), workers_(threads, ReduceMadeLandTile, cFarWorkerNiceness) {
  // Tests source_, not the parameter, which has been moved from by now.
  if (!source_.isOpenSea || !source_.seed || !source_.recipe || !source_.nearBusy)
    throw std::invalid_argument("FarField: every function of the source must be set");
  order_ = OrderOfMaking(radius_);
}

FarField::~FarField() { workers_.CancelAll(); }

std::vector<FarField::Cell> FarField::OrderOfMaking(int32_t radius) {
  std::vector<Cell> cells;
  const int64_t r2 = int64_t(radius) * radius;
  for (int32_t dz = -radius; dz <= radius; ++dz)
    for (int32_t dx = -radius; dx <= radius; ++dx)
      if (int64_t(dx) * dx + int64_t(dz) * dz <= r2) cells.push_back({dx, dz});
  // Distances are compared as squared integers, so equal ones tie exactly and the angle decides.
  // Radius 1 gives (0,0), (0,-1), (1,0), (0,1), (-1,0).
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
    const int64_t da = int64_t(a.first) * a.first + int64_t(a.second) * a.second;
    const int64_t db = int64_t(b.first) * b.first + int64_t(b.second) * b.second;
    if (da != db) return da < db;
    return std::atan2(double(a.second), double(a.first)) <
           std::atan2(double(b.second), double(b.first));
  });
  return cells;
}

void FarField::SetRadius(int32_t tiles) {
  if (tiles < 1)
    throw std::invalid_argument("FarField::SetRadius: at least 1 land tile, got " +
                                std::to_string(tiles));
  if (tiles == radius_) return;
  radius_ = tiles;
  order_ = OrderOfMaking(radius_);
  next_ = 0;
  camera_ = {INT32_MIN, INT32_MIN};  // the next Update cancels and drops as for a move
}

bool FarField::Within(const Cell& c, int32_t radius) const {
  // Widened to 64 bits before subtracting, since the difference of two 32-bit coordinates may not
  // fit in 32.
  const int64_t dx = int64_t(c.first) - camera_.first, dz = int64_t(c.second) - camera_.second;
  return dx * dx + dz * dz <= int64_t(radius) * radius;
}

bool FarField::OpenSea(int32_t x, int32_t z) {
  const Cell c{x, z};
  const auto it = openSea_.find(c);
  if (it != openSea_.end()) return it->second;
  // The density test reseeds this thread's generator: whatever draws from it next must not
  // notice.
  const uint32_t state = RandomState();
  const bool sea = source_.isOpenSea(x, z);
  SetRandomState(state);
  // Bounds the cache: at radius 1, with 5 cells in order_, it is emptied once it holds more than
  // 40 answers. Emptying before the insertion keeps the newest one.
  if (openSea_.size() > 8 * order_.size()) openSea_.clear();
  openSea_.emplace(c, sea);
  return sea;
}

void FarField::Insert(std::unique_ptr<FarTile> tile) {
  const Cell c{tile->x, tile->z};
  // The tile already held wins; the newcomer is freed, and neither the byte count nor the version
  // changes.
  if (tiles_.count(c)) return;
  bytes_ += tile->Bytes();
  peakBytes_ = std::max(peakBytes_, bytes_);
  tiles_.emplace(c, Entry{std::move(tile), clock_ ? clock_() : std::chrono::steady_clock::now()});
  ++version_;
}

void FarField::Take(MadeLandTile made) {
  // A worker's exception surfaces here, in the thread that calls Update or UpdateAll, whatever
  // batch it belongs to.
  if (made.failure) std::rethrow_exception(made.failure);
  // Clear raises batch_, so a tile ordered before it is discarded here even if it finishes
  // afterwards.
  if (made.batch != batch_ || !made.far) return;
  if (!Within({made.x, made.z}, radius_ + 1)) return;
  Insert(std::move(made.far));
}

void FarField::Offer(FarTile tile) {
  // With no camera tile set yet there is nothing to measure from, so the tile is accepted; the
  // next Follow drops it if it is out of reach.
  if (camera_.first != INT32_MIN && !Within({tile.x, tile.z}, radius_ + 1)) return;
  workers_.Cancel(tile.x, tile.z);
  Insert(std::make_unique<FarTile>(std::move(tile)));
}

void FarField::Clear() {
  workers_.CancelAll();
  tiles_.clear();
  openSea_.clear();
  bytes_ = 0;
  ++version_;
  ++batch_;
  recipe_.reset();
  // camera_ stays as it is, so Follow would not restart the search by itself; without this reset,
  // cells already passed would stay empty until the camera changed tile.
  next_ = 0;
}

void FarField::Follow(int32_t cameraX, int32_t cameraZ) {
  while (auto made = workers_.TakeFinished())
    Take(std::move(*made));

  if (Cell{cameraX, cameraZ} != camera_) {
    camera_ = {cameraX, cameraZ};
    // The offsets in order_ are relative to the camera, so the search starts over; cells held or
    // on order are skipped.
    next_ = 0;
    for (const Cell& c : workers_.OrderedCells())
      if (!Within(c, radius_ + 1)) workers_.Cancel(c.first, c.second);
    // Tiles are ordered within radius_ but kept to radius_ + 1, so small moves back and forth do
    // not remake the edge. At radius 16, a tile 17 away stays.
    for (auto it = tiles_.begin(); it != tiles_.end();) {
      if (Within(it->first, radius_ + 1)) {
        ++it;
        continue;
      }
      // Must precede the erase, which frees the tile.
      bytes_ -= it->second.tile->Bytes();
      it = tiles_.erase(it);
      ++version_;
    }
  }
}

void FarField::OrderMissing(int32_t cameraX, int32_t cameraZ, size_t outstanding) {
  while (workers_.Outstanding() < outstanding && next_ < order_.size()) {
    const Cell c{cameraX + order_[next_].first, cameraZ + order_[next_].second};
    const double priority = std::sqrt(double(order_[next_].first) * order_[next_].first +
                                      double(order_[next_].second) * order_[next_].second);
    // Advances for skipped cells too, so the next call resumes here instead of rescanning. A cell
    // passed is not looked at again until next_ is reset.
    ++next_;
    // The density test comes last, so it runs only for cells neither held nor on order.
    if (tiles_.count(c) || workers_.Ordered(c.first, c.second) || OpenSea(c.first, c.second))
      continue;
    if (!recipe_) recipe_ = std::make_shared<const LandTileRecipe>(source_.recipe());
    workers_.Order(c.first, c.second, source_.seed(c.first, c.second), batch_, recipe_, priority);
  }
}

void FarField::Update(int32_t cameraX, int32_t cameraZ) {
  Follow(cameraX, cameraZ);
  // Tested after Follow, so finished tiles are still taken in and distant ones dropped while the
  // near field is busy.
  if (source_.nearBusy()) return;
  OrderMissing(cameraX, cameraZ, size_t(maxOutstanding_));
}

bool FarField::UpdateAll(int32_t cameraX, int32_t cameraZ) {
  Follow(cameraX, cameraZ);
  // Two orders per worker leave one waiting when another finishes: 4 threads and the default limit
  // of 1 give 8.
  OrderMissing(cameraX, cameraZ, size_t(std::max(maxOutstanding_, 2 * workers_.Threads())));
  // Every cell has been looked at, and nothing ordered is still to be taken in.
  return next_ >= order_.size() && workers_.Pending() == 0;
}

}  // namespace nesoria
