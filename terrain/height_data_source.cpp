// The height data source: tiles handed out from its cache or made by its provider.
#include "terrain/height_data_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "platform/base/saturating_cast.h"
#include "platform/base/scope_exit.h"
#include "platform/jobs/clock.h"

namespace nesoria {

HeightDataSource::HeightDataSource(Component* owner) : Component(owner) {}

HeightDataSource::~HeightDataSource() {
  BeginDestroy();
  StopThread();
  Clear();
}

void HeightDataSource::StopThread() {
  {
    std::lock_guard lk(threadMutex_);
    threadTerminated_ = true;
  }
  threadWake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void HeightDataSource::ThreadExecute() {
  std::unique_lock lk(threadMutex_);
  while (!threadTerminated_) {
    bool isIdle = true;
    const int32_t maxThreads = MaxThreads();
    if (maxThreads > 0) {
      lk.unlock();
      {
        std::lock_guard listLock(lock_);
        int32_t busy = 0;
        for (auto& tile : data_)
          if (tile->Thread()) ++busy;
        for (auto it = data_.begin(); it != data_.end() && busy < maxThreads; ++it) {
          if ((*it)->DataState() == hdsQueued) {
            // Nobody to throw to here: the tile is left empty and dirty, the request that
            // waits for it gets an empty tile, and the next request prepares it anew.
            try {
              Prepare(it->get());
            } catch (...) {
            }
            isIdle = false;
            ++busy;
          }
        }
      }
      lk.lock();
    }
    idleLoops_ = isIdle ? idleLoops_ + 1 : 0;
    threadPasses_.fetch_add(1, std::memory_order_relaxed);
    // A burst of queued tiles is picked up at once; after ten idle passes, poll every 10 ms.
    // The timed wait ends early when the source is destroyed. Without threads to dispatch to
    // there is nothing to poll for: the thread sleeps until that changes, rather than wake a
    // hundred times a second in every land tile of an idle or minimised program.
    if (idleLoops_ < 10) {
      lk.unlock();
      std::this_thread::yield();
      lk.lock();
    } else if (MaxThreads() <= 0) {
      threadAsleep_ = true;
      threadWake_.wait(lk, [this] { return threadTerminated_ || MaxThreads() > 0; });
      threadAsleep_ = false;
    } else {
      threadWake_.wait_for(lk, std::chrono::milliseconds(10), [this] { return threadTerminated_; });
    }
  }
}

void HeightDataSource::SetMaxThreads(int32_t n) {
  {
    std::lock_guard lk(threadMutex_);  // no wake-up lost between the thread's test and wait
    maxThreads_.store(n < 0 ? 0 : n, std::memory_order_relaxed);
    // Started the first time threads are allowed: a source that never allows them (every
    // land tile) costs no thread of its own to create, schedule and end.
    if (n > 0 && !thread_.joinable() && !threadTerminated_)
      thread_ = std::thread([this] { ThreadExecute(); });
  }
  threadWake_.notify_all();
}

HeightData* HeightDataSource::FindMatchInList(int32_t xLeft, int32_t yTop, int32_t size,
                                              HeightDataType type) {
  std::lock_guard lk(lock_);
  for (HeightData* tile : dataHash_[HashKey(xLeft, yTop)]) {
    if (tile->XLeft() == xLeft && tile->YTop() == yTop && tile->Size() == size &&
        tile->DataType() == type && !tile->Dirty())
      return tile;
  }
  return nullptr;
}

HeightData* HeightDataSource::GetData(int32_t xLeft, int32_t yTop, int32_t size,
                                      HeightDataType dataType) {
  HeightData* tile;
  {
    std::lock_guard lk(lock_);  // re-entrant: the lookup and the move are one step
    tile = FindMatchInList(xLeft, yTop, size, dataType);
    if (tile) data_.splice(data_.begin(), data_, tile->listPos_);
  }
  if (!tile) tile = PreLoad(xLeft, yTop, size, dataType);
  for (;;) {
    const HeightDataState state = tile->DataState();
    if (state == hdsReady || state == hdsNone) break;
    SleepMs(1);
  }
  return tile;
}

HeightData* HeightDataSource::PreLoad(int32_t xLeft, int32_t yTop, int32_t size,
                                      HeightDataType dataType) {
  std::unique_ptr<HeightData> created = heightDataClass_(this, xLeft, yTop, size, dataType);
  HeightData* tile = created.get();
  {
    std::lock_guard lk(lock_);
    data_.push_back(std::move(created));
    tile->listPos_ = std::prev(data_.end());
    dataHash_[HashKey(xLeft, yTop)].push_back(tile);
    cleanUpDue_.store(true, std::memory_order_release);
  }
  if (MaxThreads() == 0) Prepare(tile);
  return tile;
}

void HeightDataSource::Prepare(HeightData* tile) {
  // A prepared tile may be empty, or hold samples that count against the budget.
  ScopeExit prepared([this] { cleanUpDue_.store(true, std::memory_order_release); });
  try {
    StartPreparingData(tile);
  } catch (...) {
    // Left queued, the tile would hold every later request for it in GetData's wait.
    std::lock_guard lk(lock_);
    tile->FreeSamples();
    tile->MarkDirty();
    // Last: a request waiting on the thread's tile reads the rest once it sees this state.
    tile->SetDataState(hdsNone);
    throw;
  }
}

void HeightDataSource::StartPreparingData(HeightData* heightData) {
  heightData->SetDataState(hdsReady);
}

void HeightDataSource::MarkDirty(const Rect& area) {
  std::lock_guard lk(lock_);
  cleanUpDue_.store(true, std::memory_order_release);
  for (auto it = data_.rbegin(); it != data_.rend(); ++it)
    if ((*it)->OverlapsArea(area)) (*it)->MarkDirty();
}

HeightDataSource::TileList::iterator HeightDataSource::FreeTile(TileList::iterator it) {
  HeightData* tile = it->get();
  if (tile == lastHeightTile_) lastHeightTile_ = nullptr;
  auto& bucket = dataHash_[HashKey(tile->XLeft(), tile->YTop())];
  bucket.erase(std::find(bucket.begin(), bucket.end(), tile));
  // Unlink before freeing: the tile's destroy notification may look at the cache.
  std::unique_ptr<HeightData> owned = std::move(*it);
  it = data_.erase(it);
  owned->SetOwner(nullptr);
  HeightData::Free(owned);
  return it;
}

void HeightDataSource::CleanUp() {
  std::lock_guard lk(lock_);
  // Cleared before the walk: whatever changes during it is looked at next time.
  if (!cleanUpDue_.exchange(false, std::memory_order_acq_rel)) return;
  int64_t usedMemory = 0;
  for (auto it = data_.end(); it != data_.begin();) {
    --it;
    // A tile without terrain that nobody holds costs nothing to make again; kept, such
    // tiles would pile up without bound as the camera flies over open sea.
    const bool unusedEmpty = (*it)->DataState() == hdsNone && (*it)->UseCounter() == 0;
    if ((*it)->Dirty() || unusedEmpty)
      it = FreeTile(it);
    else
      usedMemory += (*it)->DataSize();
  }
  if (int64_t(maxPoolSize_) < usedMemory) {
    for (auto it = data_.begin(); it != data_.end();) {
      if ((*it)->DataState() == hdsReady && (*it)->UseCounter() == 0)
        it = FreeTile(it);
      else
        ++it;
    }
  }
}

void HeightDataSource::Clear() {
  std::lock_guard lk(lock_);
  if (!IsDestroying()) {
    for (auto& tile : data_)
      if (tile->UseCounter() > 0) throw std::runtime_error(cHeightDataStillInUse);
  }
  while (!data_.empty())
    FreeTile(data_.begin());
}

float HeightDataSource::InterpolatedHeight(double x, double y, int32_t tileSize) {
  // Beyond the addressable grid (and for NaN) there is no terrain to ask for.
  if (!(std::fabs(x) < double(cCoordinateLimit) && std::fabs(y) < double(cCoordinateLimit)))
    return defaultHeight_;
  const auto covers = [x, y](const HeightData& tile) {
    return double(tile.XLeft()) <= x && double(tile.YTop()) <= y &&
           x < double(int64_t(tile.XLeft()) + tile.Size() - 1) &&
           y < double(int64_t(tile.YTop()) + tile.Size() - 1);
  };
  HeightData* found = nullptr;
  {
    std::lock_guard lk(lock_);
    // The camera asks every frame, mostly within the tile it asked in last: the walk over the
    // thousands of tiles a renderer holds is left for when it has moved on.
    if (lastHeightTile_ && covers(*lastHeightTile_) && !lastHeightTile_->Dirty()) {
      found = lastHeightTile_;
    } else {
      for (auto& tile : data_) {
        if (covers(*tile)) {
          found = tile.get();
          break;
        }
      }
      if (found) lastHeightTile_ = found;
    }
  }
  if (!found || found->Dirty())
    found = GetData(SaturatingTrunc(x) - 1, SaturatingTrunc(y) - 1, tileSize, hdtDefault);
  if (found->DataState() == hdsNone) return defaultHeight_;
  // Exact in double, then rounded once: what a float subtraction gives near the start.
  return found->InterpolatedHeight(float(x - found->XLeft()), float(y - found->YTop()));
}

std::vector<HeightData*> HeightDataSource::Data() const {
  std::lock_guard lk(lock_);
  std::vector<HeightData*> tiles;
  tiles.reserve(data_.size());
  for (auto& tile : data_)
    tiles.push_back(tile.get());
  return tiles;
}

size_t HeightDataSource::TileCount() const {
  std::lock_guard lk(lock_);
  return data_.size();
}

}  // namespace nesoria
