// Smooth paths through keys in double precision: unit quaternions for orientations, with
// spherical interpolation along the shorter arc (Shoemake, "Animating rotation with
// quaternion curves", SIGGRAPH 1985), and the centripetal Catmull-Rom curve for positions
// (Barry and Goldman's pyramidal form with knots spaced by the square root of the distance
// between points; Yuksel, Schaefer and Keyser, "Parameterization and applications of
// Catmull-Rom curves", 2011), which neither cusps nor loops within a segment.
#pragma once

namespace nesoria {

struct Vector3d {
  double x = 0, y = 0, z = 0;
  bool operator==(const Vector3d&) const = default;
};

inline Vector3d operator+(Vector3d a, Vector3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3d operator-(Vector3d a, Vector3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3d operator*(Vector3d a, double f) { return {a.x * f, a.y * f, a.z * f}; }
inline double Dot(Vector3d a, Vector3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3d Cross(Vector3d u, Vector3d v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
double Length(Vector3d v);

// A rotation as a quaternion (x, y, z vector part, w scalar part), unit length where a
// rotation is meant. Identity by default.
struct Quaternion {
  double x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quaternion&) const = default;
};

Quaternion operator*(Quaternion a, Quaternion b);  // a after b
double Dot(Quaternion a, Quaternion b);
// `q` at unit length; requires a length above 1e-12 (AssertionFailure).
Quaternion Normalized(Quaternion q);
// `v` turned by the unit quaternion `q`.
Vector3d Rotate(Quaternion q, Vector3d v);
// The rotation that takes the x, y and z axes to `xAxis`, `yAxis` and `xAxis` x `yAxis` (their
// cross product). The two must be unit length and perpendicular (within rounding).
Quaternion FromAxes(Vector3d xAxis, Vector3d yAxis);

// Between unit quaternions `a` (u = 0) and `b` (u = 1) at constant angular speed, the
// shorter way round: q and -q are one rotation, so `b` is negated when the two lie more
// than 90 degrees apart in quaternion space. Nearly equal ones are blended linearly and
// normalised, where the arc's sine would lose precision. Returns `a` at u <= 0 and `b` at
// u >= 1 as they are, a unit quaternion between.
Quaternion Slerp(Quaternion a, Quaternion b, double u);

// The point at parameter `u` in [0, 1] of the centripetal Catmull-Rom segment from p1
// (u = 0, exactly) to p2 (u = 1, exactly), shaped by its neighbours p0 and p3. A neighbour on
// top of its end (or all but) is replaced by the mirror image of the segment's other end.
Vector3d CentripetalCatmullRom(Vector3d p0, Vector3d p1, Vector3d p2, Vector3d p3, double u);

}  // namespace nesoria
