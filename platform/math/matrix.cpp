// 4x4 matrices in OpenGL's column-major layout, with the builders scene frames and camera need.
#include "platform/math/matrix.h"

#include <cmath>

#include "platform/base/assertion.h"

namespace nesoria {

// The arguments are where the three axes and the origin land. Listed column by column, each gets a
// fourth element: 0 for the axes, 1 for the translation, which makes the bottom row 0 0 0 1.
Matrix4f Matrix4f::FromColumns(Vector3f x, Vector3f y, Vector3f z, Vector3f translation) {
  return {{x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, translation.x, translation.y,
           translation.z, 1}};
}

// The product applies b first, then a. With a translation by 5 along x and a scale by 2,
// translation * scale takes x = 1 to 7, while scale * translation takes it to 12.
Matrix4f operator*(const Matrix4f& a, const Matrix4f& b) {
  Matrix4f r;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a(row, k) * b(k, col);
      r(row, col) = sum;
    }
  return r;
}

Matrix4f TranslationMatrix(Vector3f t) {
  return Matrix4f::FromColumns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, t);
}

// A zero factor gives a singular matrix, which Invert refuses.
Matrix4f ScaleMatrix(Vector3f s) {
  return Matrix4f::FromColumns({s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {0, 0, 0});
}

// The axis may have any non-zero length. Positive angles turn counterclockwise seen from the axis
// tip: 90 degrees about z makes the first column (0, 1, 0), so x goes to y.
Matrix4f RotationMatrix(Vector3f axis, float radians) {
  NESORIA_ASSERT_MSG(Length(axis) > 0, "RotationMatrix: zero rotation axis");
  const Vector3f a = Normalize(axis);
  const float c = std::cos(radians), s = std::sin(radians), t = 1 - c;
  // Rodrigues' formula, written out column by column.
  return Matrix4f::FromColumns(
      {t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y},
      {t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x},
      {t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c}, {0, 0, 0});
}

Matrix4f LookAtMatrix(Vector3f eye, Vector3f direction, Vector3f up) {
  const Vector3f f = Normalize(direction);
  // The cross product's length is the sine of the angle between f and up, so it needs normalizing.
  // u does not, being the product of two perpendicular unit vectors.
  const Vector3f s = Normalize(Cross(f, up));
  NESORIA_ASSERT_MSG(Length(f) > 0 && Length(s) > 0,
                     "LookAtMatrix: direction and up must be non-zero and not parallel");
  const Vector3f u = Cross(s, f);
  // Rows s, u, -f: the transpose of the eye's rotation, then the eye moved to the origin.
  Matrix4f r;
  // The last column cancels the eye's position: eye itself maps to the origin and eye + f to (0,
  // 0, -1), so the view looks down negative z. The bottom row is not written here and relies on a
  // default Matrix4f having 0 0 0 1 there.
  r(0, 0) = s.x, r(0, 1) = s.y, r(0, 2) = s.z, r(0, 3) = -Dot(s, eye);
  r(1, 0) = u.x, r(1, 1) = u.y, r(1, 2) = u.z, r(1, 3) = -Dot(u, eye);
  r(2, 0) = -f.x, r(2, 1) = -f.y, r(2, 2) = -f.z, r(2, 3) = Dot(f, eye);
  return r;
}

Matrix4f FrustumMatrix(float left, float right, float bottom, float top, float zNear, float zFar) {
  NESORIA_ASSERT_MSG(left != right && bottom != top && zNear > 0 && zNear < zFar,
                     "FrustumMatrix: degenerate frustum");
  Matrix4f r;
  r(0, 0) = 2 * zNear / (right - left);
  r(0, 2) = (right + left) / (right - left);
  r(1, 1) = 2 * zNear / (top - bottom);
  r(1, 2) = (top + bottom) / (top - bottom);
  // These two terms send the near plane to -1 and the far plane to 1 after the division by w. For
  // zNear 1 and zFar 3 they are -2 and -3: z = -1 gives -1 / 1, z = -3 gives 3 / 3.
  r(2, 2) = -(zFar + zNear) / (zFar - zNear);
  r(2, 3) = -2 * zFar * zNear / (zFar - zNear);
  // Makes w equal to -z, the distance ahead of the eye, so that the division by w shrinks far
  // things.
  r(3, 2) = -1;
  r(3, 3) = 0;
  return r;
}

bool Invert(const Matrix4f& m, Matrix4f& result) {
  // Cofactors of the 4x4 matrix, using the 2x2 sub-determinants of the top two and bottom
  // two rows (Laplace expansion), in double precision.
  double a[16];
  for (int i = 0; i < 16; ++i)
    a[i] = m.m[i];
  auto e = [&a](int row, int col) { return a[col * 4 + row]; };
  // s0 to s5 come from rows 0 and 1, c0 to c5 from rows 2 and 3. The determinant pairs each s with
  // the c of the two remaining columns: s0 uses columns 0 and 1, c5 columns 2 and 3.
  const double s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
  const double s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
  const double s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
  const double s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
  const double s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
  const double s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
  const double c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
  const double c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
  const double c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
  const double c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
  const double c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
  const double c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Only an exact zero or a non-finite determinant is refused, so a nearly singular matrix still
  // passes with very large entries. On false, result is left untouched.
  if (det == 0 || !std::isfinite(det)) return false;
  const double inv = 1.0 / det;
  double r[4][4];  // r[row][col]
  // Each entry is the cofactor of the mirrored position, so r[0][1] belongs to row 1, column 0;
  // that transposition is part of the inverse.
  r[0][0] = (e(1, 1) * c5 - e(1, 2) * c4 + e(1, 3) * c3) * inv;
  r[0][1] = (-e(0, 1) * c5 + e(0, 2) * c4 - e(0, 3) * c3) * inv;
  r[0][2] = (e(3, 1) * s5 - e(3, 2) * s4 + e(3, 3) * s3) * inv;
  r[0][3] = (-e(2, 1) * s5 + e(2, 2) * s4 - e(2, 3) * s3) * inv;
  r[1][0] = (-e(1, 0) * c5 + e(1, 2) * c2 - e(1, 3) * c1) * inv;
  r[1][1] = (e(0, 0) * c5 - e(0, 2) * c2 + e(0, 3) * c1) * inv;
  r[1][2] = (-e(3, 0) * s5 + e(3, 2) * s2 - e(3, 3) * s1) * inv;
  r[1][3] = (e(2, 0) * s5 - e(2, 2) * s2 + e(2, 3) * s1) * inv;
  r[2][0] = (e(1, 0) * c4 - e(1, 1) * c2 + e(1, 3) * c0) * inv;
  r[2][1] = (-e(0, 0) * c4 + e(0, 1) * c2 - e(0, 3) * c0) * inv;
  r[2][2] = (e(3, 0) * s4 - e(3, 1) * s2 + e(3, 3) * s0) * inv;
  r[2][3] = (-e(2, 0) * s4 + e(2, 1) * s2 - e(2, 3) * s0) * inv;
  r[3][0] = (-e(1, 0) * c3 + e(1, 1) * c1 - e(1, 2) * c0) * inv;
  r[3][1] = (e(0, 0) * c3 - e(0, 1) * c1 + e(0, 2) * c0) * inv;
  r[3][2] = (-e(3, 0) * s3 + e(3, 1) * s1 - e(3, 2) * s0) * inv;
  r[3][3] = (e(2, 0) * s3 - e(2, 1) * s1 + e(2, 2) * s0) * inv;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      result(row, col) = float(r[row][col]);
  return true;
}

Matrix4f Inverse(const Matrix4f& m) {
  Matrix4f r;
  const bool ok = Invert(m, r);
  // For matrices known to be invertible; where singular input is possible, call Invert and test
  // its result.
  NESORIA_ASSERT_MSG(ok, "Inverse: singular matrix");
  return r;
}

Vector4f Transform(const Matrix4f& m, Vector4f v) {
  return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z + m(0, 3) * v.w,
          m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z + m(1, 3) * v.w,
          m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z + m(2, 3) * v.w,
          m(3, 0) * v.x + m(3, 1) * v.y + m(3, 2) * v.z + m(3, 3) * v.w};
}

Vector3f TransformPoint(const Matrix4f& m, Vector3f p) {
  const Vector4f r = Transform(m, Point(p));
  // Affine matrices keep w at 1 and need no division. A w of 0 has no finite point, so the
  // undivided coordinates are returned instead of dividing by zero.
  if (r.w == 1 || r.w == 0) return XYZ(r);
  return XYZ(r) * (1 / r.w);
}

// The result is neither divided by w nor normalized, so it carries the matrix's scale. Surface
// normals under uneven scaling need the inverse transpose instead.
Vector3f TransformDirection(const Matrix4f& m, Vector3f d) {
  return XYZ(Transform(m, Direction(d)));
}

}  // namespace nesoria
