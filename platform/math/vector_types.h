// Small single-precision vector types shared by every layer: three- and four-component
// vectors (a Vector4f doubles as an r, g, b, a colour) and texture points.
#pragma once

#include <cmath>

namespace nesoria {

struct Vector3f {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3f&) const = default;
};
using AffineVector = Vector3f;
// Per-axis scale factors of a scene object.
using Coordinates3f = Vector3f;

struct Vector4f {
  float x = 0, y = 0, z = 0, w = 0;
  bool operator==(const Vector4f&) const = default;
};

struct TexPoint {
  float s = 0, t = 0;
};

inline Vector3f operator+(Vector3f a, Vector3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3f operator-(Vector3f a, Vector3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3f operator*(Vector3f a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(Vector3f a, Vector3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(Vector3f u, Vector3f v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
inline float Length(Vector3f v) { return std::sqrt(Dot(v, v)); }
// Scales v to unit length; a zero vector stays zero.
inline Vector3f Normalize(Vector3f v) {
  const float len = Length(v);
  return len > 0 ? v * (1.0f / len) : v;
}

inline Vector4f operator+(Vector4f a, Vector4f b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vector4f operator-(Vector4f a, Vector4f b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vector4f operator*(Vector4f a, float f) { return {a.x * f, a.y * f, a.z * f, a.w * f}; }
// Component-by-component product (colour modulation).
inline Vector4f Modulate(Vector4f a, Vector4f b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
inline float Dot(Vector4f a, Vector4f b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Vector3f XYZ(Vector4f v) { return {v.x, v.y, v.z}; }
inline Vector4f Point(Vector3f v) { return {v.x, v.y, v.z, 1}; }
inline Vector4f Direction(Vector3f v) { return {v.x, v.y, v.z, 0}; }

}  // namespace nesoria
