// The base of every provider of height data. Consumers ask for the tile at a grid position
// with a size and sample type; the source hands out a cached clean tile or creates one and
// has it prepared through StartPreparingData, the one step subclasses supply. It also
// answers point height queries, drops tiles whose area changed, and trims its cache under
// a byte budget after every frame. A source allowed threads (MaxThreads > 0) starts a
// background thread of its own that prepares queued tiles; with the default 0 it has none.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/component.h"
#include "terrain/height_data.h"

namespace nesoria {

inline constexpr const char* cHeightDataStillInUse = "ERR: HeightData still in use";

// A provider's hook for preparing one tile, with the shape of StartPreparingData.
using StartPreparingDataEvent = std::function<void(HeightData* heightData)>;

class HeightDataSource : public Component {
public:
  using Rect = HeightData::Rect;

  explicit HeightDataSource(Component* owner = nullptr);
  // Tells watchers first (the renderer releases its tiles), then stops and joins the thread,
  // then frees every tile, in-use ones included.
  ~HeightDataSource() override;

  // The tile for exactly these keys, prepared (state hdsReady or hdsNone). A clean cached
  // tile moves to the front of the recency list; otherwise PreLoad makes a new one. Waits,
  // 1 ms at a time, for a tile that another thread is preparing. The caller becomes a
  // holder only by calling RegisterUse.
  virtual HeightData* GetData(int32_t xLeft, int32_t yTop, int32_t size, HeightDataType dataType);
  // Creates a tile for these keys, registers it at the end of the list and, when
  // MaxThreads is 0, prepares it at once (outside the lock). Returns without waiting.
  // A preparation that throws leaves the tile empty (hdsNone) and dirty, so that nothing
  // waits on it and the next request prepares it again, and the exception goes on.
  virtual HeightData* PreLoad(int32_t xLeft, int32_t yTop, int32_t size, HeightDataType dataType);
  // The provider's hook. Called with a tile in hdsQueued; must leave it in hdsReady or
  // hdsNone (with samples of the requested type when ready). The base marks it ready.
  virtual void StartPreparingData(HeightData* heightData);
  // Told by a tile when its use count reaches 0 or it is marked dirty: the next CleanUp has
  // something to look at.
  void Release(HeightData*) { cleanUpDue_.store(true, std::memory_order_release); }

  // Marks dirty every tile overlapping `area` (right and bottom inclusive).
  virtual void MarkDirty(const Rect& area);
  void MarkDirty(int32_t xLeft, int32_t yTop, int32_t xRight, int32_t yBottom) {
    MarkDirty(Rect{xLeft, yTop, xRight, yBottom});
  }
  // Everything.
  void MarkDirty() { MarkDirty(-2147483646, -2147483646, 2147483646, 2147483646); }

  // Frees dirty tiles and empty (hdsNone) tiles nobody uses and, when the clean tiles'
  // samples exceed MaxPoolSize bytes, every ready tile nobody uses. Called by the renderer
  // at the end of each frame. Returns at once when no tile has been made, prepared, let go or
  // marked dirty and the budget has not changed since it last ran: a renderer holds
  // thousands of tiles, and in most frames none of them changes.
  void CleanUp();
  // Frees every tile; throws std::runtime_error(cHeightDataStillInUse) and frees nothing
  // while a tile is in use, unless the source is being destroyed.
  void Clear();

  // Height at a fractional grid position: from the tile the last query was answered from if
  // it still covers the point (last row and column excluded) and is clean, else from the
  // first tile in list order that covers it (tiles of one source agree where they overlap),
  // or from a tile of `tileSize` requested one sample up and left of the point. DefaultHeight where
  // the provider has no terrain, and beyond
  // +-cCoordinateLimit (2^31 - 2^24), where no tile can be addressed. Double, so that the
  // point is exact however far out it lies.
  virtual float InterpolatedHeight(double x, double y, int32_t tileSize);

  HeightDataClass GetHeightDataClass() const { return heightDataClass_; }
  void SetHeightDataClass(HeightDataClass c) { heightDataClass_ = c; }
  int32_t MaxThreads() const { return maxThreads_.load(std::memory_order_relaxed); }
  // Tiles prepared in parallel by the source's thread (negative counts as 0). A subclass whose
  // preparation cannot run there refuses values above 0. The first value above 0 starts the
  // thread; later ones wake it, as it sleeps while there is nothing it may dispatch.
  virtual void SetMaxThreads(int32_t n);
  int32_t MaxPoolSize() const { return maxPoolSize_; }
  void SetMaxPoolSize(int32_t bytes) {
    maxPoolSize_ = bytes;
    cleanUpDue_.store(true, std::memory_order_release);
  }
  float DefaultHeight() const { return defaultHeight_; }
  void SetDefaultHeight(float h) { defaultHeight_ = h; }
  double ReleaseLatency() const { return releaseLatency_; }
  // Passes the background thread has made through its dispatch loop (tests).
  uint64_t ThreadPasses() const { return threadPasses_.load(std::memory_order_relaxed); }
  // The background thread sleeps until threads are allowed again (tests).
  bool ThreadAsleep() const { return threadAsleep_.load(); }

  // The tiles held, most recently requested first (a snapshot, for statistics and tests).
  std::vector<HeightData*> Data() const;
  size_t TileCount() const;

  // Bucket of a tile origin: logical shifts, so negative coordinates hash by their bits.
  static uint32_t HashKey(int32_t xLeft, int32_t yTop) {
    const uint32_t x = uint32_t(xLeft), y = uint32_t(yTop);
    return (x + (x >> 8) + 2 * y + (y >> 7)) & 255;
  }

protected:
  // Stops and joins the background thread (idempotent). A subclass that lets the thread
  // call its StartPreparingData (MaxThreads > 0) calls this first in its destructor.
  void StopThread();

private:
  using TileList = std::list<std::unique_ptr<HeightData>>;

  HeightData* FindMatchInList(int32_t xLeft, int32_t yTop, int32_t size, HeightDataType type);
  // StartPreparingData, leaving a tile it fails on empty and dirty before rethrowing.
  void Prepare(HeightData* tile);
  // Removes the tile from its bucket and the list and frees it; caller holds the lock.
  TileList::iterator FreeTile(TileList::iterator it);
  void ThreadExecute();

  mutable std::recursive_mutex lock_;  // guards data_ and dataHash_
  TileList data_;
  std::array<std::vector<HeightData*>, 256> dataHash_;
  std::atomic<int32_t> maxThreads_{0};
  // Something CleanUp acts on may have changed since it last looked.
  std::atomic<bool> cleanUpDue_{true};
  // The tile the last height query was answered from (guarded by lock_; cleared when freed).
  HeightData* lastHeightTile_ = nullptr;
  int32_t maxPoolSize_ = 0;
  HeightDataClass heightDataClass_ = &CreateHeightDataOf<HeightData>;
  double releaseLatency_ = 15.0 / (3600 * 24);
  float defaultHeight_ = 0;

  std::thread thread_;
  std::mutex threadMutex_;
  std::condition_variable threadWake_;
  bool threadTerminated_ = false;
  int32_t idleLoops_ = 0;
  std::atomic<uint64_t> threadPasses_{0};
  std::atomic<bool> threadAsleep_{false};
};

}  // namespace nesoria
