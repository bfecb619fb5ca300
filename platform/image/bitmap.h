// A 24-bit bitmap: rows of blue, green, red byte triples without padding, with scan-line
// access for bulk writes and Color32 (0x00BBGGRR) access for single pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/uninitialised_vector.h"
#include "platform/math/vector_types.h"

namespace nesoria {

// A 32-bit colour 0x00BBGGRR: red in the low byte.
using Color32 = uint32_t;

inline constexpr Color32 RGB(uint8_t r, uint8_t g, uint8_t b) {
  return Color32(r) | (Color32(g) << 8) | (Color32(b) << 16);
}
inline constexpr uint8_t GetRValue(Color32 c) { return uint8_t(c); }
inline constexpr uint8_t GetGValue(Color32 c) { return uint8_t(c >> 8); }
inline constexpr uint8_t GetBValue(Color32 c) { return uint8_t(c >> 16); }
// The colour as (r, g, b, a) with components 0..1, as OpenGL takes it.
inline Vector4f ColorToVector(Color32 c, float alpha = 1) {
  return {GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, alpha};
}

class Bitmap24 {
public:
  Bitmap24() = default;
  // A width x height bitmap, all pixels black.
  Bitmap24(int width, int height);
  // A width x height bitmap whose pixels the caller writes, every one, before any is read.
  struct Uninitialised {};
  Bitmap24(int width, int height, Uninitialised);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // First byte of row y (0 <= y < Height): Width() triples in blue, green, red order.
  uint8_t* ScanLine(int y) { return data_.data() + size_t(y) * RowBytes(); }
  const uint8_t* ScanLine(int y) const { return data_.data() + size_t(y) * RowBytes(); }
  size_t RowBytes() const { return size_t(width_) * 3; }

  // Pixel (x, y) as 0x00BBGGRR; x and y must lie inside the bitmap.
  Color32 Pixel(int x, int y) const {
    const uint8_t* p = ScanLine(y) + size_t(x) * 3;
    return RGB(p[2], p[1], p[0]);
  }
  void SetPixel(int x, int y, Color32 c) {
    uint8_t* p = ScanLine(y) + size_t(x) * 3;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
  }

  const UninitialisedVector<uint8_t>& Bytes() const { return data_; }

private:
  int width_ = 0;
  int height_ = 0;
  UninitialisedVector<uint8_t> data_;
};

}  // namespace nesoria
