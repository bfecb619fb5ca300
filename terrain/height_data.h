// One square tile of terrain heights at an integer grid position. A height data source
// creates, caches and frees tiles; a provider fills them; the terrain renderer holds them.
// Samples come in one of three types (bytes, 16-bit integers, floats), each stored as one
// row-major block with a row table, and can be converted in place between the types.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/assertion.h"
#include "platform/math/vector_types.h"

namespace nesoria {

class HeightDataSource;
class HeightData;

enum HeightDataType : uint8_t { hdtByte = 0, hdtSmallInt = 1, hdtSingle = 2, hdtDefault = 3 };
enum HeightDataState : uint8_t { hdsQueued = 0, hdsPreparing = 1, hdsReady = 2, hdsNone = 3 };
enum HDTextureCoordinatesMode : uint8_t { tcmWorld = 0, tcmLocal = 1 };

// Marker held by HeightMin/HeightMax until a value is known.
inline constexpr float cHeightNotComputed = 1e30f;
// Message of the checks that stop a tile from being freed behind its source's back.
inline constexpr const char* cFreeHeightDataMessage =
    "You should *not* free a HeightData, use \"Release\" instead";

using OnHeightDataDirtyEvent = std::function<void(HeightData* sender)>;
struct HeightDataUser {
  void* user = nullptr;
  OnHeightDataDirtyEvent event;
};

// A worker that prepares one tile. Nothing in the program starts one; a tile that refers
// to one stops and joins it before it goes.
class HeightDataThread {
public:
  explicit HeightDataThread(HeightData* heightData) : heightData_(heightData) {}
  virtual ~HeightDataThread() = default;
  HeightData* GetHeightData() const { return heightData_; }
  // Asks the worker to stop and waits until it has.
  virtual void TerminateAndWait() = 0;

private:
  HeightData* heightData_;
};

class HeightData {
public:
  // Stores owner, position, size and type; allocates no samples, even for a named type.
  HeightData(HeightDataSource* owner, int32_t xLeft, int32_t yTop, int32_t size,
             HeightDataType dataType);
  HeightData(const HeightData&) = delete;
  HeightData& operator=(const HeightData&) = delete;
  // Joins the worker thread if any, calls OnDestroy, frees the samples. Only sources
  // free tiles, and through Free(), which checks first.
  virtual ~HeightData();

  // Frees `tile` after checking that nobody still relies on it: throws AssertionFailure
  // with the "Release" message while it has users or an owner (the tile then stays alive).
  static void Free(std::unique_ptr<HeightData>& tile);

  // Holder bookkeeping. Release at zero uses stays at zero and tells the owner again.
  void RegisterUse() { ++useCounter_; }
  void Release();
  // Flags the tile as stale: it is never handed out again and is freed at the next
  // clean-up of its source. Drops the use count to 0. A second call does nothing.
  void MarkDirty();

  // Allocates an uninitialised block of Size() x Size() samples of type `val`; the tile
  // must have no samples yet and `val` must not be hdtDefault.
  virtual void Allocate(HeightDataType val);

  HeightDataSource* Owner() const { return owner_; }
  void SetOwner(HeightDataSource* owner) { owner_ = owner; }
  const std::function<void(HeightData*)>& OnDestroy() const { return onDestroy_; }
  void SetOnDestroy(std::function<void(HeightData*)> handler) { onDestroy_ = std::move(handler); }

  int32_t UseCounter() const { return useCounter_; }
  int32_t XLeft() const { return xLeft_; }
  int32_t YTop() const { return yTop_; }
  int32_t Size() const { return size_; }
  HeightDataType DataType() const { return dataType_; }
  // Converts the samples to `val` (nothing for the same type or hdtDefault; only the tag
  // changes for a tile in state hdsNone). Narrowing conversions reuse the block and wrap
  // out-of-range values rather than clamp.
  void SetDataType(HeightDataType val);
  HeightDataState DataState() const { return dataState_.load(std::memory_order_acquire); }
  void SetDataState(HeightDataState s) { dataState_.store(s, std::memory_order_release); }
  bool Dirty() const { return dirty_; }
  int32_t DataSize() const { return dataSize_; }

  uint8_t* ByteData() const { return byteRaster_ ? byteRaster_[0] : nullptr; }
  uint8_t* const* ByteRaster() const { return byteRaster_.get(); }
  int16_t* SmallIntData() const { return smallIntRaster_ ? smallIntRaster_[0] : nullptr; }
  int16_t* const* SmallIntRaster() const { return smallIntRaster_.get(); }
  float* SingleData() const { return singleRaster_ ? singleRaster_[0] : nullptr; }
  float* const* SingleRaster() const { return singleRaster_.get(); }

  const std::string& MaterialName() const { return materialName_; }
  void SetMaterialName(const std::string& name) { materialName_ = name; }
  HDTextureCoordinatesMode TextureCoordinatesMode() const { return textureCoordinatesMode_; }
  void SetTextureCoordinatesMode(HDTextureCoordinatesMode m) { textureCoordinatesMode_ = m; }
  TexPoint TextureCoordinatesOffset() const { return tcOffset_; }
  void SetTextureCoordinatesOffset(TexPoint p) { tcOffset_ = p; }
  TexPoint TextureCoordinatesScale() const { return tcScale_; }
  void SetTextureCoordinatesScale(TexPoint p) { tcScale_ = p; }

  // Lowest height; computed from the samples on the first read of a ready tile (0 for any
  // other tile) and kept from then on, even if the samples change.
  float HeightMin();
  void SetHeightMin(float v) { heightMin_ = v; }
  // Highest height as stored by the provider; 1e30 when nobody set it.
  float HeightMax() const { return heightMax_; }
  void SetHeightMax(float v) { heightMax_ = v; }

  // Free slots for holders: the renderer keeps the tile's patch in ObjectTag (the tile
  // never frees it) and its used-this-frame mark in Tag.
  void* ObjectTag() const { return objectTag_; }
  void SetObjectTag(void* tag) { objectTag_ = tag; }
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }
  int32_t Tag2() const { return tag2_; }
  void SetTag2(int32_t tag) { tag2_ = tag; }
  HeightDataThread* Thread() const { return thread_; }
  void SetThread(HeightDataThread* t) { thread_ = t; }
  double ReleaseTimeStamp() const { return releaseTimeStamp_; }
  std::vector<HeightDataUser>& Users() { return users_; }

  // Raw samples of the current type; 0 <= x, y < Size() (checked).
  uint8_t ByteHeight(int32_t x, int32_t y) const {
    CheckBounds(x, y);
    return byteRaster_[y][x];
  }
  int16_t SmallIntHeight(int32_t x, int32_t y) const {
    CheckBounds(x, y);
    return smallIntRaster_[y][x];
  }
  float SingleHeight(int32_t x, int32_t y) const {
    CheckBounds(x, y);
    return singleRaster_[y][x];
  }
  // Sample (x, y) in height units whatever the type (bytes read as (b - 128) * 128).
  float Height(int32_t x, int32_t y) const;
  // Height at a fractional tile-local position by the cell's two triangles (split along
  // (ix, iy)-(ix+1, iy+1)); 0 for a tile in state hdsNone. x, y in [0, Size() - 1).
  float InterpolatedHeight(float x, float y) const;
  // Unit surface normal at sample (x, y); `scale` scales the x and y differences, and
  // both by its z. Interior differences span two samples, edge ones one.
  virtual Vector3f Normal(int32_t x, int32_t y, const Vector3f& scale) const;
  // Whether the tile meets a rectangle of grid coordinates whose right and bottom are
  // inclusive.
  struct Rect {
    int32_t left, top, right, bottom;
  };
  bool OverlapsArea(const Rect& area) const {
    return area.right >= xLeft_ && area.bottom >= yTop_ && area.left < xLeft_ + size_ &&
           area.top < yTop_ + size_;
  }

private:
  friend class HeightDataSource;

  void CheckBounds(int32_t x, int32_t y) const {
    NESORIA_ASSERT(uint32_t(x) < uint32_t(size_) && uint32_t(y) < uint32_t(size_));
  }
  void FreeSamples();
  // Shrinks the sample block to `bytes` after a narrowing conversion.
  void Shrink(size_t bytes);
  // Builds the row table of `type` over the current block.
  void BuildRasterOf(HeightDataType type);
  template <typename T>
  void BuildRaster(std::unique_ptr<T*[]>& raster, T* block);

  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };

  // The cache's lookup keys first, so that a bucket scan touches one cache line per tile.
  int32_t xLeft_;
  int32_t yTop_;
  int32_t size_;
  HeightDataType dataType_;
  bool dirty_ = false;
  std::atomic<HeightDataState> dataState_{hdsQueued};
  int32_t useCounter_ = 0;
  HeightDataSource* owner_;
  std::vector<HeightDataUser> users_;
  int32_t dataSize_ = 0;
  // The one sample block of the current type and the row tables pointing into it.
  std::unique_ptr<void, FreeDeleter> block_;
  std::unique_ptr<uint8_t*[]> byteRaster_;
  std::unique_ptr<int16_t*[]> smallIntRaster_;
  std::unique_ptr<float*[]> singleRaster_;
  HDTextureCoordinatesMode textureCoordinatesMode_ = tcmWorld;
  TexPoint tcOffset_{0, 0};
  TexPoint tcScale_{1, 1};
  std::string materialName_;
  void* objectTag_ = nullptr;
  int32_t tag_ = 0;
  int32_t tag2_ = 0;
  std::function<void(HeightData*)> onDestroy_;
  double releaseTimeStamp_ = 0;
  float heightMin_ = cHeightNotComputed;
  float heightMax_ = cHeightNotComputed;
  HeightDataThread* thread_ = nullptr;

  // Where the tile stands in its source's recency list (valid while the source holds it).
  std::list<std::unique_ptr<HeightData>>::iterator listPos_;
};

// Creates tiles for a source; sources create tiles of their HeightDataClass.
using HeightDataClass = std::unique_ptr<HeightData> (*)(HeightDataSource* owner, int32_t xLeft,
                                                        int32_t yTop, int32_t size,
                                                        HeightDataType dataType);
template <typename T>
std::unique_ptr<HeightData> CreateHeightDataOf(HeightDataSource* owner, int32_t xLeft, int32_t yTop,
                                               int32_t size, HeightDataType type) {
  return std::make_unique<T>(owner, xLeft, yTop, size, type);
}

}  // namespace nesoria
