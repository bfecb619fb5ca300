// Types shared by the landscape classes: the parameter records, the land tile record, the
// square maps of heights, light and normals, and the callback types.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/math/vector_types.h"
#include "terrain/height_data.h"

namespace nesoria {

class BaseRandomHDS;

// Internal height units per property height unit (SeaLevel, Amplitude, BeachHeight...).
inline constexpr float VerticalScalingFactor = 128.0f;

struct StepsInfo {
  bool Enabled = false;
  int32_t Count = 0;
};
struct RainErosion {
  bool Enabled = false;
  float ErosionRate = 0;
  float DepositRate = 0;
  bool operator==(const RainErosion&) const = default;
};
struct SeaErosion {
  bool Enabled = false;
  float BeachHeight = 0;  // property units
  bool operator==(const SeaErosion&) const = default;
};
struct LifeErosion {
  bool Enabled = false;
  float Robustness = 0;
  bool operator==(const LifeErosion&) const = default;
};
struct FractionErosion {
  bool Enabled = false;
  float Slope = 0;
  bool operator==(const FractionErosion&) const = default;
};
// Grid position of a land tile and where its generation stands.
struct LandTileRecord {
  int32_t x = 0;
  int32_t z = 0;
  HeightDataState State = hdsNone;
};

// A rectangular map of points indexed map[x][y]: the first index is the column x, the
// second the row y. Stored column by column in one block.
template <typename T>
class Map2D {
public:
  // Resizes to width x height points; values in the overlapping part stay, new points are 0.
  void SetLength(int width, int height) {
    if (width == width_ && height == height_) return;
    std::vector<T> resized(size_t(width) * size_t(height), T{});
    const int w = width < width_ ? width : width_, h = height < height_ ? height : height_;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        resized[size_t(x) * height + y] = (*this)[x][y];
    data_.swap(resized);
    width_ = width;
    height_ = height;
  }
  // Frees the memory; the map has no points afterwards.
  void Clear() {
    std::vector<T>().swap(data_);
    width_ = height_ = 0;
  }
  // Sets every point to `v`.
  void Fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return data_.empty(); }
  T* operator[](int x) { return data_.data() + size_t(x) * size_t(height_); }
  const T* operator[](int x) const { return data_.data() + size_t(x) * size_t(height_); }

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<T> data_;
};

using MapOfSingle = Map2D<float>;
using MapOfVector = Map2D<Vector4f>;

// Coordinate constraints of a height map: wrap around or clamp to the border, in place.
using SingleClamp = std::function<void(float& x, float& y)>;
using IntegerClamp = std::function<void(int32_t& x, int32_t& y)>;

// The land-cover painter: the colour of texel (x, y) of a landscape's texture, given the
// height z there (internal units) and the surface normal (y up).
using OnDrawTextureEvent = std::function<Vector4f(BaseRandomHDS& sender, int32_t x, int32_t y,
                                                  double z, const Vector4f& normal)>;

}  // namespace nesoria
