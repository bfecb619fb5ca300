// 4x4 single-precision matrices in OpenGL's layout (column-major, so Data() goes straight to
// glLoadMatrixf / glMultMatrixf), with the builders the scene frames and the camera need:
// translation, scale, rotation, look-at and perspective frustum, plus a general inverse and
// the transforms of points and directions. Pure arithmetic: no OpenGL context is needed.
#pragma once

#include "platform/math/vector_types.h"

namespace nesoria {

struct Matrix4f {
  // Element (row, col) is m[col * 4 + row]; the translation sits in m[12], m[13], m[14].
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& operator()(int row, int col) { return m[col * 4 + row]; }
  float operator()(int row, int col) const { return m[col * 4 + row]; }
  const float* Data() const { return m; }

  static Matrix4f Identity() { return {}; }
  // A matrix whose columns are the given vectors: the images of the X, Y and Z axes and the
  // translation (the object-to-parent matrix of a frame).
  static Matrix4f FromColumns(Vector3f x, Vector3f y, Vector3f z, Vector3f translation);
};

// Product a * b: applying the result applies b first, then a.
Matrix4f operator*(const Matrix4f& a, const Matrix4f& b);

Matrix4f TranslationMatrix(Vector3f t);
Matrix4f ScaleMatrix(Vector3f s);
// Right-handed rotation by `radians` about `axis` (need not be unit length, must not be zero).
Matrix4f RotationMatrix(Vector3f axis, float radians);
// View matrix of an eye at `eye` looking along `direction` with `up` roughly above: eye space
// has the eye at the origin looking down -Z, with +X to the right (direction x up) and +Y up.
// Direction and up must not be zero or parallel; they need not be unit length or orthogonal.
Matrix4f LookAtMatrix(Vector3f eye, Vector3f direction, Vector3f up);
// Perspective projection of the eye-space frustum with the given near-plane edges, as
// glFrustum builds it. Requires left != right, bottom != top and 0 < zNear < zFar.
Matrix4f FrustumMatrix(float left, float right, float bottom, float top, float zNear, float zFar);

// Inverts m into `result`; returns false (leaving `result` unspecified) when m is singular.
// Computed in double precision by cofactors, so scaled and rotated frames invert exactly
// enough for round trips.
bool Invert(const Matrix4f& m, Matrix4f& result);
// Inverse of m, which must not be singular (AssertionFailure otherwise).
Matrix4f Inverse(const Matrix4f& m);

// m * v for a homogeneous vector.
Vector4f Transform(const Matrix4f& m, Vector4f v);
// Transforms the point p (w = 1), dividing by the resulting w when it is not 1.
Vector3f TransformPoint(const Matrix4f& m, Vector3f p);
// Transforms the direction d (w = 0): translation does not apply.
Vector3f TransformDirection(const Matrix4f& m, Vector3f d);

}  // namespace nesoria
