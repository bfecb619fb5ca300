// Land tiles made on worker threads: a grid position, its seed and a recipe in, the tile
// job's product (land_tile_job.h) out, for the main thread to adopt (TiledRndLandscape) or, with
// a reduction, a far tile made from it on the worker.
//
// The random generator is per thread and every tile re-seeds it first, so a tile made here
// equals the same tile made on the main thread, bit for bit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/jobs/job_pool.h"
#include "random_landscape/far_tile.h"
#include "random_landscape/land_tile_job.h"

namespace nesoria {

// What the island generator is busy with, as the caption shows it: "Idle" and 0 when nothing.
struct GeneratorTask {
  std::string task = "Idle";
  int32_t progress = 0;  // percent of the task done
  bool operator==(const GeneratorTask&) const = default;
};

// A land tile made on a worker, ready to be adopted: the job's product (tile and bitmaps) and
// where and for what it was ordered.
struct MadeLandTile : LandTileProduct {
  int32_t x = 0;
  int32_t z = 0;
  uint64_t batch = 0;          // as ordered
  std::exception_ptr failure;  // set instead of the tile when making it failed
  // With a reduction (LandTileWorkers' constructor): the reduced tile, instead of the tile and
  // its texture.
  std::unique_ptr<FarTile> far;
};

// Reduces the product of land tile (x, z), just made, on the worker that made it.
using LandTileReduction = std::function<FarTile(int32_t x, int32_t z, const LandTileProduct& made)>;

class LandTileWorkers {
public:
  // Starts `threads` workers (at least 1). With a reduction, every tile made is reduced on its
  // worker and handed back as MadeLandTile::far alone: the full tile is dropped there.
  // `niceness` above 10 (the default) leaves the workers still less of what the frames want.
  explicit LandTileWorkers(int threads, LandTileReduction reduce = {}, int niceness = 10);
  // Cancels every order and joins the workers.
  ~LandTileWorkers();
  LandTileWorkers(const LandTileWorkers&) = delete;
  LandTileWorkers& operator=(const LandTileWorkers&) = delete;

  int Threads() const { return pool_.Threads(); }

  // Orders land tile (x, z) made from `seed` by `recipe`, for `batch` (handed back with it).
  // Lower priorities start first. A cell already ordered and not taken is not ordered again.
  void Order(int32_t x, int32_t z, int32_t seed, uint64_t batch,
             std::shared_ptr<const LandTileRecipe> recipe, double priority);
  // Ordered and not yet taken: queued, being made or finished.
  bool Ordered(int32_t x, int32_t z) const;
  // Orders queued or being made.
  size_t Outstanding() const;
  // Orders not yet taken: queued, being made or finished.
  size_t Pending() const;
  // The cells ordered and not yet taken.
  std::vector<std::pair<int32_t, int32_t>> OrderedCells() const;
  // Forgets the order of (x, z): dropped if queued, stopped at its next yield if being made,
  // thrown away if finished and not taken.
  void Cancel(int32_t x, int32_t z);
  void CancelAll();

  // The finished tile ordered first among those finished, if any.
  std::optional<MadeLandTile> TakeFinished();
  // Waits at most `timeout` for a finished tile; true when one is there.
  bool WaitForFinished(std::chrono::milliseconds timeout);
  // Waits until every order is finished or cancelled (tests).
  void WaitIdle() { pool_.WaitIdle(); }

  // What the tile of the most urgent order being made is busy with ("Idle" and 0 when no
  // tile is being made).
  std::string Task() const;
  int32_t TaskProgress() const;
  // What the workers have been busy with since the previous call, for a status line that
  // looks now and then: a tile takes milliseconds and the line comes every 500, so a look at
  // that instant alone would nearly always find them idle. The most urgent tile being made
  // now, or else the last step a tile reported since the previous call (at 100 % when the
  // tile has finished); "Idle" and 0 when no tile was in work meanwhile.
  GeneratorTask TakeRecentTask();
  // Land tiles finished by the workers so far.
  int64_t TilesMade() const;

private:
  struct Order_ {
    JobPool::JobId job = 0;
    double priority = 0;
    uint64_t serial = 0;  // order of ordering
    bool running = false;
    bool finished = false;
    std::string task;
    int32_t progress = 0;
  };
  void Make(int32_t x, int32_t z, int32_t seed, uint64_t serial, uint64_t batch,
            const std::shared_ptr<const LandTileRecipe>& recipe);
  // The most urgent order being made, one with a task to show; nullptr if none. Under mutex_.
  const Order_* BusiestOrder() const;

  mutable std::mutex mutex_;
  std::condition_variable finishedCv_;
  std::map<std::pair<int32_t, int32_t>, Order_> orders_;
  std::deque<std::pair<uint64_t, MadeLandTile>> finished_;  // by serial
  uint64_t nextSerial_ = 1;
  int64_t tilesMade_ = 0;
  // The last step a tile reported since TakeRecentTask last looked.
  std::optional<GeneratorTask> recent_;
  LandTileReduction reduce_;
  JobPool pool_;  // last: its workers stop before anything they use goes
};

}  // namespace nesoria
