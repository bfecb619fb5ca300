// Float-to-integer conversions that are defined for every input. A plain int32_t(v) is
// undefined behaviour once v leaves the int32_t range or is NaN, and coordinates reach such
// values when the camera is far from the origin. These clamp instead: by default to
// +-cCoordinateLimit, which leaves room to add a tile or a map size without overflow.
// In range they give exactly what the plain conversion gives.
#pragma once

#include <cmath>
#include <cstdint>

namespace nesoria {

// 2^31 - 2^24: the largest integer coordinate the conversions below hand out by default,
// which leaves 2^24 (a region of land tiles, a tile plus the view's reach) before int32 ends.
inline constexpr int32_t cCoordinateLimit = INT32_MAX - (int32_t(1) << 24) + 1;

// v truncated toward zero and clamped to [-limit, limit] (limit > 0); NaN gives 0.
inline int32_t SaturatingTrunc(double v, int32_t limit = cCoordinateLimit) {
  if (!(v > -double(limit))) return std::isnan(v) ? 0 : -limit;
  if (!(v < double(limit))) return limit;
  return int32_t(v);
}

// floor(v), clamped as SaturatingTrunc does.
inline int32_t SaturatingFloor(double v, int32_t limit = cCoordinateLimit) {
  return SaturatingTrunc(std::floor(v), limit);
}

// v rounded to nearest, ties to even, clamped as SaturatingTrunc does.
inline int32_t SaturatingRound(double v, int32_t limit = cCoordinateLimit) {
  return SaturatingTrunc(std::nearbyint(v), limit);
}

// A 64-bit integer clamped into the int32_t range.
inline int32_t SaturateToInt32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int32_t(v));
}

}  // namespace nesoria
