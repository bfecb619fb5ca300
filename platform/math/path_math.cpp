// Smooth paths through keys: quaternions with slerp, and splines through positions.
#include "platform/math/path_math.h"

#include <algorithm>
#include <cmath>

#include "platform/base/assertion.h"

namespace nesoria {

namespace {

// A neighbour whose knot spacing is below this fraction of its segment's counts as on top of
// the segment's end.
constexpr double cMinNeighbourSpacing = 1e-3;

// Past this cosine the arc's sine is too small to divide by: blend linearly instead.
constexpr double cNearlyParallel = 0.9995;

}  // namespace

double Length(Vector3d v) { return std::sqrt(Dot(v, v)); }

Quaternion operator*(Quaternion a, Quaternion b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

double Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quaternion Normalized(Quaternion q) {
  const double length = std::sqrt(Dot(q, q));
  NESORIA_ASSERT(length > 1e-12);
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Vector3d Rotate(Quaternion q, Vector3d v) {
  // v + 2w (u x v) + 2 u x (u x v), u the vector part.
  const Vector3d u{q.x, q.y, q.z};
  const Vector3d t = Cross(u, v) * 2.0;
  return v + t * q.w + Cross(u, t);
}

Quaternion FromAxes(Vector3d xAxis, Vector3d yAxis) {
  const Vector3d zAxis = Cross(xAxis, yAxis);
  // The rotation matrix has the axes as columns; take the largest of the four candidates
  // for the divisor (Shepperd's method), so no branch divides by a small number.
  const double m00 = xAxis.x, m10 = xAxis.y, m20 = xAxis.z;
  const double m01 = yAxis.x, m11 = yAxis.y, m21 = yAxis.z;
  const double m02 = zAxis.x, m12 = zAxis.y, m22 = zAxis.z;
  const double trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
    q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
  }
  return Normalized(q);
}

Quaternion Slerp(Quaternion a, Quaternion b, double u) {
  // The ends exactly, as given.
  if (u <= 0) return a;
  if (u >= 1) return b;
  double cosine = Dot(a, b);
  if (cosine < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosine = -cosine;
  }
  double wa = 1 - u, wb = u;
  if (cosine < cNearlyParallel) {
    const double angle = std::acos(std::min(cosine, 1.0));
    const double sine = std::sin(angle);
    wa = std::sin((1 - u) * angle) / sine;
    wb = std::sin(u * angle) / sine;
  }
  return Normalized(
      {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Vector3d CentripetalCatmullRom(Vector3d p0, Vector3d p1, Vector3d p2, Vector3d p3, double u) {
  // The ends exactly: the weights below sum to one only within rounding.
  if (u <= 0) return p1;
  if (u >= 1) return p2;
  if (p1 == p2) return p1;
  const auto spacing = [](Vector3d a, Vector3d b) { return std::sqrt(Length(b - a)); };
  const double segment = spacing(p1, p2);
  // A neighbour (all but) on top of its end would make the weights below huge and cancelling
  // (a camera that hovered, then flew on): the end's mirror image continues the segment
  // straight instead.
  if (spacing(p0, p1) < cMinNeighbourSpacing * segment) p0 = p1 * 2.0 - p2;
  if (spacing(p2, p3) < cMinNeighbourSpacing * segment) p3 = p2 * 2.0 - p1;
  const double t0 = 0;
  const double t1 = t0 + spacing(p0, p1);
  const double t2 = t1 + segment;
  const double t3 = t2 + spacing(p2, p3);
  const double t = t1 + (t2 - t1) * u;
  const auto mix = [t](Vector3d a, double ta, Vector3d b, double tb) {
    return a * ((tb - t) / (tb - ta)) + b * ((t - ta) / (tb - ta));
  };
  const Vector3d a1 = mix(p0, t0, p1, t1);
  const Vector3d a2 = mix(p1, t1, p2, t2);
  const Vector3d a3 = mix(p2, t2, p3, t3);
  const Vector3d b1 = mix(a1, t0, a2, t2);
  const Vector3d b2 = mix(a2, t1, a3, t3);
  return mix(b1, t1, b2, t2);
}

}  // namespace nesoria
