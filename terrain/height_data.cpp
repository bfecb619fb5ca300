// One square tile of terrain heights: its samples in each type, and its life in the cache.
#include "terrain/height_data.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/base/saturating_cast.h"
#include "terrain/height_data_source.h"

namespace nesoria {

namespace {

int32_t BytesPerSample(HeightDataType t) {
  switch (t) {
    case hdtByte:
      return 1;
    case hdtSmallInt:
      return 2;
    case hdtSingle:
      return 4;
    // hdtDefault has no storage of its own. Allocate and SetDataType turn it away before they ask
    // for a size.
    default:
      return 0;
  }
}

// Round to nearest, ties to even, as a 64-bit integer; non-finite values give 0.
int64_t RoundToInt64(float v) {
  if (!std::isfinite(v)) return 0;
  return std::llrint(double(v));
}

// (s div 128) + 128 modulo 256, with div truncating toward zero.
uint8_t SmallToByte(int64_t s) { return uint8_t(s / 128 + 128); }

// In-place conversions read one type and write another into the same block; memcpy keeps
// those accesses free of aliasing assumptions.
template <typename T>
T LoadAt(const void* block, size_t i) {
  T v;
  std::memcpy(&v, static_cast<const char*>(block) + i * sizeof(T), sizeof(T));
  return v;
}
template <typename T>
void StoreAt(void* block, size_t i, T v) {
  std::memcpy(static_cast<char*>(block) + i * sizeof(T), &v, sizeof(T));
}

// The block comes from malloc because Shrink hands it to realloc and FreeDeleter ends it with
// free. A request for zero bytes asks for one, since malloc(0) may return null and would pass for
// a failure.
void* AllocateBlock(size_t bytes) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

// Days since 1899-12-30, the date-time unit of release time stamps.
double NowAsDateTime() {
  using namespace std::chrono;
  const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
  // The system clock counts from 1970-01-01, which is day 25569 here: 129600 s after that start
  // gives 1.5 + 25569 = 25570.5.
  return seconds / 86400.0 + 25569.0;
}

}  // namespace

HeightData::HeightData(HeightDataSource* owner, int32_t xLeft, int32_t yTop, int32_t size,
                       HeightDataType dataType)
    : xLeft_(xLeft), yTop_(yTop), size_(size), dataType_(dataType), owner_(owner) {}

HeightData::~HeightData() {
  // The worker is joined first, so it cannot touch the tile during teardown. The handler runs
  // next, while the samples can still be read.
  if (thread_) thread_->TerminateAndWait();
  if (onDestroy_) onDestroy_(this);
  FreeSamples();
}

void HeightData::Free(std::unique_ptr<HeightData>& tile) {
  if (!tile) return;
  NESORIA_ASSERT_MSG(tile->users_.empty(), cFreeHeightDataMessage);
  // FreeTile unlinks the tile and clears its owner just before calling Free, so an owner still set
  // means the source's list and hash may still refer to the tile.
  NESORIA_ASSERT_MSG(tile->owner_ == nullptr, cFreeHeightDataMessage);
  NESORIA_ASSERT(tile->dataType_ <= hdtDefault);
  tile.reset();
}

void HeightData::Release() {
  if (useCounter_ > 0) --useCounter_;
  if (useCounter_ == 0) {
    releaseTimeStamp_ = NowAsDateTime();
    if (owner_) owner_->Release(this);
  }
}

void HeightData::MarkDirty() {
  if (dirty_) return;
  dirty_ = true;
  // CleanUp frees a dirty tile without looking at this count, so a holder must not keep its
  // pointer past the source's next clean-up.
  useCounter_ = 0;
  if (owner_) owner_->Release(this);
}

// Row y starts y * size_ samples into the block: with size 4, raster[2] is block + 8 and sample
// (3, 2) is block[11]. The table must be rebuilt whenever the block moves.
template <typename T>
void HeightData::BuildRaster(std::unique_ptr<T*[]>& raster, T* block) {
  raster = std::make_unique<T*[]>(size_t(std::max(size_, 0)));
  for (int32_t y = 0; y < size_; ++y)
    raster[y] = block + size_t(y) * size_t(size_);
}

void HeightData::BuildRasterOf(HeightDataType type) {
  switch (type) {
    case hdtByte:
      BuildRaster(byteRaster_, static_cast<uint8_t*>(block_.get()));
      break;
    case hdtSmallInt:
      BuildRaster(smallIntRaster_, static_cast<int16_t*>(block_.get()));
      break;
    case hdtSingle:
      BuildRaster(singleRaster_, static_cast<float*>(block_.get()));
      break;
    default:
      break;
  }
}

void HeightData::Allocate(HeightDataType val) {
  NESORIA_ASSERT(dataSize_ == 0);
  NESORIA_ASSERT(val != hdtDefault && val <= hdtDefault);
  // Widened before multiplying, so a large side cannot overflow 32 bits ahead of the size check.
  const size_t samples = size_t(std::max(size_, 0)) * size_t(std::max(size_, 0));
  const size_t bytes = samples * size_t(BytesPerSample(val));
  // dataSize_ is a signed 32-bit count. For floats a side of 23170 still fits (2147395600 bytes),
  // and 23171 does not.
  NESORIA_ASSERT_MSG(bytes <= size_t(INT32_MAX),
                     "HeightData::Allocate: the samples would exceed 2^31 - 1 bytes");
  dataSize_ = int32_t(bytes);
  block_.reset(AllocateBlock(size_t(dataSize_)));
  BuildRasterOf(val);
  dataType_ = val;
}

void HeightData::FreeSamples() {
  byteRaster_.reset();
  smallIntRaster_.reset();
  singleRaster_.reset();
  block_.reset();
  // Allocate asserts that this is zero, so resetting it lets the tile be filled again.
  dataSize_ = 0;
}

void HeightData::SetDataType(HeightDataType val) {
  if (val == dataType_ || val == hdtDefault) return;
  NESORIA_ASSERT(val < hdtDefault);
  if (DataState() == hdsNone) {
    dataType_ = val;
    return;
  }
  NESORIA_ASSERT(dataType_ < hdtDefault && block_);
  const size_t n = size_t(size_) * size_t(size_);
  const size_t newBytes = n * size_t(BytesPerSample(val));
  // The old row table always goes first; the block is converted in place when narrowing
  // (reads stay ahead of writes) and copied into a new block when widening.
  byteRaster_.reset();
  smallIntRaster_.reset();
  singleRaster_.reset();
  void* block = block_.get();
  // Bytes 0, 128 and 255 become -16384, 0 and 16256, all within 16 bits.
  if (dataType_ == hdtByte) {
    const auto* src = static_cast<const uint8_t*>(block);
    // Widening in place would destroy unread input: the first 16-bit write would already cover
    // byte 1.
    void* dst = AllocateBlock(newBytes);
    if (val == hdtSmallInt) {
      auto* d = static_cast<int16_t*>(dst);
      for (size_t i = 0; i < n; ++i)
        d[i] = int16_t((int32_t(src[i]) - 128) * 128);
    } else {
      auto* d = static_cast<float*>(dst);
      for (size_t i = 0; i < n; ++i)
        d[i] = float((int32_t(src[i]) - 128) * 128);
    }
    block_.reset(dst);
  } else if (dataType_ == hdtSmallInt) {
    const auto* src = static_cast<const int16_t*>(block);
    // Sample i is read from bytes 2i and 2i + 1 and written to byte i, so an ascending loop never
    // overwrites an unread sample. The value -300 becomes -2 + 128 = 126, which reads back as
    // -256.
    if (val == hdtByte) {
      for (size_t i = 0; i < n; ++i)
        StoreAt(block, i, SmallToByte(LoadAt<int16_t>(block, i)));
      Shrink(newBytes);
    } else {
      auto* d = static_cast<float*>(AllocateBlock(newBytes));
      for (size_t i = 0; i < n; ++i)
        d[i] = float(src[i]);
      block_.reset(d);
    }
  } else {  // hdtSingle
    // Floats are rounded before scaling: 1000.6 becomes 1001, then 7 + 128 = 135. In the 16-bit
    // branch 40000 wraps to -25536.
    if (val == hdtByte) {
      for (size_t i = 0; i < n; ++i)
        StoreAt(block, i, SmallToByte(RoundToInt64(LoadAt<float>(block, i))));
    } else {
      for (size_t i = 0; i < n; ++i)
        StoreAt(block, i, int16_t(uint16_t(RoundToInt64(LoadAt<float>(block, i)))));
    }
    Shrink(newBytes);
  }
  dataSize_ = int32_t(newBytes);
  // Built only now, because Shrink or the new block may have changed the address the rows point
  // to.
  BuildRasterOf(val);
  dataType_ = val;
}

void HeightData::Shrink(size_t bytes) {
  void* p = std::realloc(block_.get(), bytes == 0 ? 1 : bytes);
  if (p) {
    // A successful realloc has already disposed of the old pointer, so it is released first; reset
    // alone would free it a second time.
    block_.release();
    block_.reset(p);
  }  // a failed shrink keeps the larger block, which still holds the converted samples
}

float HeightData::Height(int32_t x, int32_t y) const {
  switch (dataType_) {
    case hdtByte:
      return float((int32_t(ByteHeight(x, y)) - 128) * 128);
    case hdtSmallInt:
      return SmallIntHeight(x, y);
    case hdtSingle:
      return SingleHeight(x, y);
    default:
      NESORIA_ASSERT(false);
      return 0;
  }
}

float HeightData::InterpolatedHeight(float x, float y) const {
  if (DataState() == hdsNone) return 0;
  // Saturated: a point far outside fails the samples' bounds check like a near one.
  const int32_t ix = SaturatingTrunc(x), iy = SaturatingTrunc(y);
  const float fx = x - float(ix), fy = y - float(iy);
  // This triangle has its right angle at (ix + 1, iy), whose height is h1. With fx 0.75, fy 0.25
  // and h1, h2, h3 of 10, 6, 18 the result is 10 - 1 + 2 = 11.
  if (fx > fy) {
    const float h1 = Height(ix + 1, iy), h2 = Height(ix, iy), h3 = Height(ix + 1, iy + 1);
    return h1 + (h2 - h1) * (1 - fx) + (h3 - h1) * fy;
  }
  // The other triangle, with its right angle at (ix, iy + 1). Where fx equals fy both formulas
  // reduce to the same blend of the two diagonal corners, so the surface has no step there.
  const float h1 = Height(ix, iy + 1), h2 = Height(ix + 1, iy + 1), h3 = Height(ix, iy);
  return h1 + (h2 - h1) * fx + (h3 - h1) * (1 - fy);
}

float HeightData::HeightMin() {
  if (heightMin_ != cHeightNotComputed) return heightMin_;
  float result = 0;
  const size_t n = size_t(std::max(size_, 0)) * size_t(std::max(size_, 0));
  if (DataState() == hdsReady && block_ && n > 0) {
    switch (dataType_) {
      case hdtByte: {
        const uint8_t* d = ByteData();
        // Decoding keeps the order of the bytes, so the raw minimum is found first and only that
        // one value is converted.
        result = float((int32_t(*std::min_element(d, d + n)) - 128) * 128);
        break;
      }
      case hdtSmallInt: {
        const int16_t* d = SmallIntData();
        result = *std::min_element(d, d + n);
        break;
      }
      case hdtSingle: {
        const float* d = SingleData();
        result = *std::min_element(d, d + n);
        break;
      }
      default:
        break;
    }
  }
  // Stored even when there was nothing to scan: a read before the tile is ready fixes 0 until
  // SetHeightMin replaces it.
  heightMin_ = result;
  return result;
}

Vector3f HeightData::Normal(int32_t x, int32_t y, const Vector3f& scale) const {
  float dx, dy;
  // Border samples lack one neighbour and use a one-sided difference. The tile needs at least two
  // samples a side, or x + 1 fails the bounds check.
  if (x > 0 && x < size_ - 1)
    dx = Height(x + 1, y) - Height(x - 1, y);
  else if (x > 0)
    dx = Height(x, y) - Height(x - 1, y);
  else
    dx = Height(x + 1, y) - Height(x, y);
  if (y > 0 && y < size_ - 1)
    dy = Height(x, y + 1) - Height(x, y - 1);
  else if (y > 0)
    dy = Height(x, y) - Height(x, y - 1);
  else
    dy = Height(x, y + 1) - Height(x, y);
  // The z part of 1 keeps the vector from having zero length; flat ground gives (0, 0, 1).
  return Normalize(Vector3f{dx * scale.x * scale.z, dy * scale.y * scale.z, 1});
}

}  // namespace nesoria
