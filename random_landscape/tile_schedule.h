// How a tiled landscape gets its land tiles, in two implementations behind one interface: the
// synchronous schedule makes the missing tiles on the landscape's own thread, one per Update,
// and the worker schedule orders them from worker threads and adopts the finished ones within
// a time budget. TiledRndLandscape holds one and asks it, rather than forking in each of its
// methods. A schedule acts on the landscape it serves (its tiles, camera and settings), whose
// friend it is; what is adopted joins the landscape through TiledRndLandscape::JoinLandTile.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "random_landscape/land_tile_workers.h"

namespace nesoria {

class LibMaterial;
class TiledRndLandscape;

class TileSchedule {
public:
  explicit TileSchedule(TiledRndLandscape& land) : land_(land) {}
  virtual ~TileSchedule() = default;
  TileSchedule(const TileSchedule&) = delete;
  TileSchedule& operator=(const TileSchedule&) = delete;

  // Worker threads: 0 for the synchronous schedule.
  virtual int32_t Threads() const = 0;
  // The workers, or nullptr.
  virtual LandTileWorkers* Workers() const { return nullptr; }
  // Once a frame (TiledRndLandscape::Update): makes at most one missing tile, or tops up the
  // orders and drops what has left reach.
  virtual void Update() = 0;
  // Makes the missing tiles of the disc around (cx, cz) (TiledRndLandscape::Initialize and
  // Relocate say how).
  virtual void MakeRing(int32_t cx, int32_t cz, bool startingTile) = 0;
  // How far (land tiles) from the camera's tile the tiles held are kept when it jumps.
  virtual int32_t KeepRadius() const = 0;
  // Drops what is on order or in hand beyond `keep` of (cx, cz) (a jump).
  virtual void ForgetBeyond(int32_t /*cx*/, int32_t /*cz*/, int32_t /*keep*/) {}
  // Drops what is in hand and every order: the tiles are made from other settings now.
  virtual void Abandon() {}
  // Forgets that nothing was missing around the camera (the reach or the disc changed).
  virtual void Unsettle() {}
  // Tiles are being made or adopted.
  virtual bool Busy() const = 0;
  // The step and progress of the tile being made (the most urgent one), "Idle" and 0 if none.
  virtual std::string Task() const = 0;
  virtual int32_t TaskProgress() const = 0;
  // What has been made since the previous call (TiledRndLandscape::TakeRecentTask).
  virtual GeneratorTask TakeRecentTask() { return {Task(), TaskProgress()}; }
  // Brings in at most one finished tile within `budget` (TiledRndLandscape::AdoptLandTile).
  virtual bool Adopt(std::chrono::nanoseconds /*budget*/) { return false; }
  // A tile is half adopted.
  virtual bool Adopting() const { return false; }

protected:
  TiledRndLandscape& land_;
};

// Tiles made on the landscape's thread: by its recipe and adopted at once, or, for a landscape
// without one, through ComputeLandTile (CreateAndComputeLandTile decides).
class SynchronousTileSchedule final : public TileSchedule {
public:
  using TileSchedule::TileSchedule;
  int32_t Threads() const override { return 0; }
  void Update() override;
  void MakeRing(int32_t cx, int32_t cz, bool startingTile) override;
  int32_t KeepRadius() const override;
  bool Busy() const override;
  std::string Task() const override;
  int32_t TaskProgress() const override;
};

// Tiles ordered from `threads` workers, nearest and ahead of the flight first, within the
// landscape's Reach, and adopted one at a time.
class WorkerTileSchedule final : public TileSchedule {
public:
  WorkerTileSchedule(TiledRndLandscape& land, int32_t threads);
  ~WorkerTileSchedule() override;

  int32_t Threads() const override { return workers_.Threads(); }
  LandTileWorkers* Workers() const override { return &workers_; }
  void Update() override;
  void MakeRing(int32_t cx, int32_t cz, bool startingTile) override;
  int32_t KeepRadius() const override;
  void ForgetBeyond(int32_t cx, int32_t cz, int32_t keep) override;
  void Abandon() override;
  void Unsettle() override { settledBatch_ = 0; }
  bool Busy() const override { return adopting_.has_value() || workers_.Pending() > 0; }
  std::string Task() const override { return workers_.Task(); }
  int32_t TaskProgress() const override { return workers_.TaskProgress(); }
  GeneratorTask TakeRecentTask() override { return workers_.TakeRecentTask(); }
  bool Adopt(std::chrono::nanoseconds budget) override;
  bool Adopting() const override { return adopting_.has_value(); }

  // Orders (x, z) from the workers, with the batch's recipe.
  void Order(int32_t x, int32_t z, double priority);

private:
  // The density test, remembered per cell for the batch.
  bool IsDefaultCell(int32_t x, int32_t z);
  // Whether a finished tile is still to be adopted.
  bool Wanted(const MadeLandTile& made, int32_t cx, int32_t cz) const;
  // Drops the tile being adopted, with the materials made for it so far.
  void DropAdoption();

  uint64_t batch_ = 1;
  std::shared_ptr<const LandTileRecipe> recipe_;  // made at the first order of a batch
  std::map<std::pair<int32_t, int32_t>, bool> defaultCells_;
  std::optional<MadeLandTile> adopting_;
  // The texture materials of the tile being adopted, made from its bitmaps; adoptNext_ is the
  // next to prepare.
  std::vector<std::unique_ptr<LibMaterial>> adoptingMaterials_;
  size_t adoptNext_ = 0;
  // The batch and adoption count when Update last found nothing missing at the camera's cell
  // (batch 0: none since the camera moved).
  uint64_t settledBatch_ = 0;
  int64_t settledTiles_ = 0;
  mutable LandTileWorkers workers_;  // last: its threads stop first
};

}  // namespace nesoria
