// The worker schedule: land tiles ordered from worker threads around the flying camera, and
// the finished ones adopted on the landscape's thread within a budget.
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "platform/base/scope_exit.h"
#include "platform/gl/material_library.h"
#include "platform/jobs/message_pump.h"
#include "platform/scene/camera.h"
#include "random_landscape/land_tile_schedule.h"
#include "random_landscape/tile_schedule.h"
#include "random_landscape/tiled_landscape.h"

namespace nesoria {

WorkerTileSchedule::WorkerTileSchedule(TiledRndLandscape& land, int32_t threads)
    : TileSchedule(land), workers_(threads) {}

WorkerTileSchedule::~WorkerTileSchedule() = default;

int32_t WorkerTileSchedule::KeepRadius() const { return land_.Reach() + 1; }

void WorkerTileSchedule::DropAdoption() {
  adopting_.reset();
  adoptingMaterials_.clear();
  adoptNext_ = 0;
}

void WorkerTileSchedule::Abandon() {
  DropAdoption();
  workers_.CancelAll();
  ++batch_;
  recipe_.reset();
  defaultCells_.clear();
}

void WorkerTileSchedule::ForgetBeyond(int32_t cx, int32_t cz, int32_t keep) {
  DropAdoption();
  for (const auto& [x, z] : workers_.OrderedCells()) {
    const int64_t dx = int64_t(cx) - x, dz = int64_t(cz) - z;
    if (std::sqrt(double(dx * dx + dz * dz)) > double(keep)) workers_.Cancel(x, z);
  }
}

bool WorkerTileSchedule::IsDefaultCell(int32_t x, int32_t z) {
  const auto key = std::make_pair(x, z);
  const auto it = defaultCells_.find(key);
  if (it != defaultCells_.end()) return it->second;
  // Forgotten now and then: the cells met on a long flight would pile up.
  if (defaultCells_.size() > 4096) defaultCells_.clear();
  const bool isDefault = land_.isDefaultTile_(x, z);
  defaultCells_.emplace(key, isDefault);
  return isDefault;
}

void WorkerTileSchedule::Order(int32_t x, int32_t z, double priority) {
  // The settings are read once per batch: every tile of it is made from the same snapshot.
  if (!recipe_) recipe_ = std::make_shared<const LandTileRecipe>(land_.MakeLandTileRecipe());
  workers_.Order(x, z, land_.LandTileSeed(x, z), batch_, recipe_, priority);
}

bool WorkerTileSchedule::Wanted(const MadeLandTile& made, int32_t cx, int32_t cz) const {
  if (made.batch != batch_ || land_.FindLandTileAt(made.x, made.z)) return false;
  const int64_t dx = int64_t(cx) - made.x, dz = int64_t(cz) - made.z;
  return std::sqrt(double(dx * dx + dz * dz)) <= double(land_.Reach() + 1);
}

bool WorkerTileSchedule::Adopt(std::chrono::nanoseconds budget) {
  TiledRndLandscape& l = land_;
  const auto start = l.AdoptionNow();
  if (!adopting_) {
    int32_t cx, cz;
    l.CameraPosition(cx, cz);
    while (std::optional<MadeLandTile> made = workers_.TakeFinished()) {
      if (made->failure) {
        try {
          std::rethrow_exception(made->failure);
        } catch (const std::exception& e) {
          throw std::runtime_error("Land tile " +
                                   TiledRndLandscape::LandTileName(made->x, made->z) +
                                   " could not be made: " + e.what());
        }
      }
      if (!made->tile || !Wanted(*made, cx, cz)) continue;
      // Its bitmaps become materials here, on the thread that owns the library, and wait
      // with the tile until all are prepared.
      adoptingMaterials_ = LandTileMaterials(*made->tile, std::move(made->texture));
      adopting_ = std::move(made);
      adoptNext_ = 0;
      break;
    }
    if (!adopting_) return false;
  }
  while (adoptNext_ < adoptingMaterials_.size()) {
    if (l.onPrepareMaterial_) l.onPrepareMaterial_(*adoptingMaterials_[adoptNext_]);
    ++adoptNext_;
    if (adoptNext_ < adoptingMaterials_.size() && l.AdoptionNow() - start >= budget) return false;
  }
  std::unique_ptr<CustomRandomHDS> tile = std::move(adopting_->tile);
  std::vector<std::unique_ptr<LibMaterial>> materials = std::move(adoptingMaterials_);
  const int32_t x = adopting_->x, z = adopting_->z;
  DropAdoption();
  l.JoinLandTile(std::move(tile), x, z, materials);
  return true;
}

void WorkerTileSchedule::Update() {
  TiledRndLandscape& l = land_;
  int32_t cx0, cz0;
  l.CameraPosition(cx0, cz0);
  const int32_t reach = l.Reach(), keep = reach + 1;
  const auto outOfReach = [&](int32_t x, int32_t z) {
    const int64_t dx = int64_t(cx0) - x, dz = int64_t(cz0) - z;
    return std::sqrt(double(dx * dx + dz * dz)) > double(keep);
  };
  // Far tiles go, and so do orders that have left reach.
  if (cx0 != l.oldCamX_ || cz0 != l.oldCamZ_) {
    std::vector<std::unique_ptr<CustomRandomHDS>> dropped;
    for (auto it = l.landTiles_.begin(); it != l.landTiles_.end();) {
      if (outOfReach((*it)->LandTileInfo().x, (*it)->LandTileInfo().z)) {
        dropped.push_back(std::move(*it));
        it = l.landTiles_.erase(it);
      } else {
        ++it;
      }
    }
    dropped.clear();  // out of the list first: a tile's destructor calls back into it
    settledBatch_ = 0;
    for (const auto& [x, z] : workers_.OrderedCells())
      if (outOfReach(x, z)) workers_.Cancel(x, z);
    l.oldCamX_ = cx0;
    l.oldCamZ_ = cz0;
  }
  // Nothing is missing around this cell: nothing to look at until the camera moves on, or a
  // tile comes or goes.
  if (settledBatch_ == batch_ && settledTiles_ == l.landTilesAdopted_) return;
  // Enough orders to keep every worker busy and one waiting, no more: orders wait in the
  // camera's order of the moment they were made, and the camera moves on.
  const size_t enough = size_t(workers_.Threads()) + 1;
  if (workers_.Outstanding() >= enough) return;
  const Vector3d p = l.camera_->FramePosition();
  const Vector3f d = l.camera_->Direction();
  const double s = double(l.grid_.tileSize);
  // Frame (X, Z) lies above terrain (-X, Z): the heading turns the same way.
  const std::vector<GridCell> order = LandTileOrder(-p.x / s, p.z / s, -d.x, d.z, reach);
  double priority = 0;
  for (const GridCell& c : order) {
    priority += 1;
    int32_t x = c.x, z = c.z;
    l.ConstrainTileIndex(x, z);
    if (IsDefaultCell(x, z) || l.FindLandTileAt(x, z) || workers_.Ordered(x, z)) continue;
    if (adopting_ && adopting_->x == x && adopting_->z == z) continue;
    Order(x, z, priority);
    if (workers_.Outstanding() >= enough) return;
  }
  if (workers_.Outstanding() == 0 && !adopting_ && workers_.OrderedCells().empty()) {
    settledBatch_ = batch_;
    settledTiles_ = l.landTilesAdopted_;
  }
}

void WorkerTileSchedule::MakeRing(int32_t cx, int32_t cz, bool startingTile) {
  TiledRndLandscape& l = land_;
  struct Cell {
    int32_t x, z;
  };
  std::vector<Cell> cells;
  if (startingTile || !IsDefaultCell(cx, cz)) cells.push_back({cx, cz});
  for (const RelativeCoordinate& o : l.genRadius_)
    if (!IsDefaultCell(cx + o.dx, cz + o.dz)) cells.push_back({cx + o.dx, cz + o.dz});
  double priority = 0;
  int32_t toMake = 0;
  for (const Cell& c : cells) {
    priority += 1;
    if (l.FindLandTileAt(c.x, c.z)) continue;
    ++toMake;
    if (!workers_.Ordered(c.x, c.z)) Order(c.x, c.z, priority);
  }
  l.ring_ = {0, toMake};
  const ScopeExit done([&l] { l.ring_ = {}; });
  bool centreScaled = !startingTile;
  for (;;) {
    int32_t missing = 0;
    for (const Cell& c : cells)
      missing += l.FindLandTileAt(c.x, c.z) == nullptr;
    l.ring_.done = toMake - missing;
    if (!centreScaled && l.FindLandTileAt(cx, cz)) {
      centreScaled = true;
      l.ScaleCameraToGround();
    }
    if (missing == 0) return;
    for (const Cell& c : cells) {
      // An order lost on the way (its tile found unwanted, say) is made again.
      const bool inHand = adopting_ && adopting_->x == c.x && adopting_->z == c.z;
      if (!inHand && !l.FindLandTileAt(c.x, c.z) && !workers_.Ordered(c.x, c.z)) Order(c.x, c.z, 0);
    }
    // A stop leaves the orders in hand: the tiles they make are adopted as the camera flies,
    // or dropped when the landscape goes.
    if (l.onStopInitialize_ && l.onStopInitialize_()) return;
    // Everything finished is adopted at once: no frame is drawn meanwhile.
    if (!Adopt(std::chrono::nanoseconds::max()) && !adopting_)
      workers_.WaitForFinished(std::chrono::milliseconds(10));
    ProcessMessagesNow();
  }
}

}  // namespace nesoria
