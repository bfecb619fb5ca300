// Land tiles made on worker threads as pure jobs: position, seed and recipe in, the tile out.
#include "random_landscape/land_tile_workers.h"

#include <algorithm>

#include "random_landscape/custom_random_hds.h"

namespace nesoria {

namespace {
// A tile's status is copied for the main thread once every this many of the job's yield
// callbacks (each of which comes every 256 yields): often enough for a caption.
constexpr int cStatusEvery = 16;
}  // namespace

namespace {
// How much nicer than the program the workers run. Frames drawn by the software rasterizer
// want every core; a tile made beside them at the same priority took a core from the frame in
// hand, and most frames that missed the refresh did so while a tile was being made. Nicer, the
// tiles take what the frames leave: all of it while the waiting message is up, and enough in
// flight, as the orders run ahead of the camera.
constexpr int cWorkerNiceness = 10;
}  // namespace

LandTileWorkers::LandTileWorkers(int threads, LandTileReduction reduce, int niceness)
    : reduce_(std::move(reduce)), pool_(threads, {}, std::max(niceness, cWorkerNiceness)) {}

LandTileWorkers::~LandTileWorkers() {
  pool_.CancelAll();
  pool_.WaitIdle();
}

void LandTileWorkers::Order(int32_t x, int32_t z, int32_t seed, uint64_t batch,
                            std::shared_ptr<const LandTileRecipe> recipe, double priority) {
  std::lock_guard lk(mutex_);
  const auto cell = std::make_pair(x, z);
  if (orders_.count(cell)) return;
  Order_ order;
  order.serial = nextSerial_++;
  order.priority = priority;
  const uint64_t serial = order.serial;
  order.job = pool_.Submit([this, x, z, seed, serial, batch, recipe = std::move(recipe)](
                               int) { Make(x, z, seed, serial, batch, recipe); },
                           priority);
  orders_.emplace(cell, std::move(order));
}

bool LandTileWorkers::Ordered(int32_t x, int32_t z) const {
  std::lock_guard lk(mutex_);
  return orders_.count({x, z}) != 0;
}

size_t LandTileWorkers::Outstanding() const {
  std::lock_guard lk(mutex_);
  size_t n = 0;
  for (const auto& entry : orders_)
    n += !entry.second.finished;
  return n;
}

size_t LandTileWorkers::Pending() const {
  std::lock_guard lk(mutex_);
  return orders_.size();
}

std::vector<std::pair<int32_t, int32_t>> LandTileWorkers::OrderedCells() const {
  std::lock_guard lk(mutex_);
  std::vector<std::pair<int32_t, int32_t>> cells;
  cells.reserve(orders_.size());
  for (const auto& entry : orders_)
    cells.push_back(entry.first);
  return cells;
}

void LandTileWorkers::Cancel(int32_t x, int32_t z) {
  std::optional<MadeLandTile> dropped;  // freed outside the lock
  std::lock_guard lk(mutex_);
  const auto it = orders_.find({x, z});
  if (it == orders_.end()) return;
  if (it->second.finished) {
    const auto made = std::find_if(finished_.begin(), finished_.end(),
                                   [&](const auto& f) { return f.first == it->second.serial; });
    if (made != finished_.end()) {
      dropped = std::move(made->second);
      finished_.erase(made);
    }
  } else {
    pool_.Cancel(it->second.job);
  }
  orders_.erase(it);
}

void LandTileWorkers::CancelAll() {
  std::deque<std::pair<uint64_t, MadeLandTile>> dropped;
  std::lock_guard lk(mutex_);
  pool_.CancelAll();
  orders_.clear();
  dropped.swap(finished_);
}

std::optional<MadeLandTile> LandTileWorkers::TakeFinished() {
  std::lock_guard lk(mutex_);
  if (finished_.empty()) return std::nullopt;
  auto first = std::min_element(finished_.begin(), finished_.end(),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
  MadeLandTile made = std::move(first->second);
  finished_.erase(first);
  const auto it = orders_.find({made.x, made.z});
  if (it != orders_.end() && it->second.finished) orders_.erase(it);
  return made;
}

bool LandTileWorkers::WaitForFinished(std::chrono::milliseconds timeout) {
  std::unique_lock lk(mutex_);
  return finishedCv_.wait_for(lk, timeout, [this] { return !finished_.empty(); });
}

const LandTileWorkers::Order_* LandTileWorkers::BusiestOrder() const {
  const Order_* best = nullptr;
  for (const auto& entry : orders_) {
    const Order_& o = entry.second;
    if (!o.running || o.finished) continue;
    if (!best || o.priority < best->priority ||
        (o.priority == best->priority && o.serial < best->serial))
      best = &o;
  }
  return best && !best->task.empty() ? best : nullptr;
}

std::string LandTileWorkers::Task() const {
  std::lock_guard lk(mutex_);
  const Order_* busiest = BusiestOrder();
  return busiest ? busiest->task : std::string("Idle");
}

int32_t LandTileWorkers::TaskProgress() const {
  std::lock_guard lk(mutex_);
  const Order_* busiest = BusiestOrder();
  return busiest ? busiest->progress : 0;
}

GeneratorTask LandTileWorkers::TakeRecentTask() {
  std::lock_guard lk(mutex_);
  const Order_* busiest = BusiestOrder();
  GeneratorTask seen;
  if (busiest)
    seen = {busiest->task, busiest->progress};
  else if (recent_)
    seen = *recent_;
  recent_.reset();
  return seen;
}

int64_t LandTileWorkers::TilesMade() const {
  std::lock_guard lk(mutex_);
  return tilesMade_;
}

void LandTileWorkers::Make(int32_t x, int32_t z, int32_t seed, uint64_t serial, uint64_t batch,
                           const std::shared_ptr<const LandTileRecipe>& recipe) {
  const auto cell = std::make_pair(x, z);
  {
    std::lock_guard lk(mutex_);
    const auto it = orders_.find(cell);
    if (it == orders_.end() || it->second.serial != serial) return;  // cancelled meanwhile
    it->second.running = true;
  }
  MadeLandTile made;
  made.x = x;
  made.z = z;
  made.batch = batch;
  int yields = 0;
  JobPool::SetYieldCallback([&] {
    if (++yields % cStatusEvery != 0 || !made.tile) return;
    const std::string task = made.tile->Task();
    const int32_t progress = made.tile->TaskProgress();
    std::lock_guard lk(mutex_);
    const auto it = orders_.find(cell);
    if (it == orders_.end() || it->second.serial != serial) return;
    if (it->second.task != task) it->second.task = task;
    it->second.progress = progress;
    if (!task.empty()) recent_ = GeneratorTask{task, progress};
  });
  try {
    (*recipe)(x, z, seed, made);
    if (reduce_ && made.tile) {
      made.far = std::make_unique<FarTile>(reduce_(x, z, made));
      made.tile.reset();
      made.texture = {};
    }
  } catch (const JobCancelled&) {
    throw;
  } catch (...) {
    made.failure = std::current_exception();
    made.tile.reset();
    made.texture = {};
    made.far.reset();
  }
  JobPool::SetYieldCallback({});
  // The step the tile ended with, done: a tile quicker than the status copies still shows.
  GeneratorTask last;
  if (made.tile) last = {made.tile->Task(), 100};
  std::lock_guard lk(mutex_);
  const auto it = orders_.find(cell);
  if (it == orders_.end() || it->second.serial != serial) return;  // `made` goes unwanted
  if (!last.task.empty() && made.tile) recent_ = last;
  it->second.running = false;
  it->second.finished = true;
  ++tilesMade_;
  finished_.emplace_back(serial, std::move(made));
  finishedCv_.notify_all();
}

}  // namespace nesoria
