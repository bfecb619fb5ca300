// Tests of matrices: layout, products, inverses, look-at and frustum.
#include "platform/math/matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "platform/base/assertion.h"
#include "tests/support/vector_expect.h"

namespace nesoria {
namespace {

constexpr float cQuarterTurn = float(std::numbers::pi / 2);

// Element (row, column) is stored at column * 4 + row, so the translation, column 3, begins at
// index 12. The call operator takes the row first: t(0, 3) is the same element as m[12].
TEST(Matrix, LayoutIsColumnMajorWithTranslationInTheLastColumn) {
  const Matrix4f t = TranslationMatrix({1, 2, 3});
  EXPECT_EQ(t.m[12], 1);
  EXPECT_EQ(t.m[13], 2);
  EXPECT_EQ(t.m[14], 3);
  EXPECT_EQ(t(0, 3), 1);
}

// In the first product the point is scaled to (2, 3, 4) and then moved to x = 12. In the second it
// is moved to x = 11 and then scaled, giving 22.
TEST(Matrix, ProductAppliesTheRightFactorFirst) {
  const Matrix4f ts = TranslationMatrix({10, 0, 0}) * ScaleMatrix({2, 3, 4});
  EXPECT_TRUE(VectorsNear(TransformPoint(ts, {1, 1, 1}), {12, 3, 4}, 1e-6f));
  const Matrix4f st = ScaleMatrix({2, 3, 4}) * TranslationMatrix({10, 0, 0});
  EXPECT_TRUE(VectorsNear(TransformPoint(st, {1, 1, 1}), {22, 3, 4}, 1e-6f));
}

// A quarter turn about axis must carry the direction from onto to.
struct RotationCase {
  Vector3f axis;
  Vector3f from;
  Vector3f to;
};

TEST(Matrix, QuarterTurnsAreRightHanded) {
  const RotationCase cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 5}, {0, 1, 0}, {-1, 0, 0}},  // axis length does not matter
  };
  for (const RotationCase& c : cases)
    EXPECT_TRUE(
        VectorsNear(TransformDirection(RotationMatrix(c.axis, cQuarterTurn), c.from), c.to, 1e-6f))
        << "axis " << ToString(c.axis);
}

TEST(Matrix, DirectionsIgnoreTranslationAndPointsDoNot) {
  const Matrix4f m = TranslationMatrix({5, 6, 7}) * RotationMatrix({0, 0, 1}, cQuarterTurn);
  EXPECT_TRUE(VectorsNear(TransformDirection(m, {1, 0, 0}), {0, 1, 0}, 1e-6f));
  // The turn takes (1, 0, 0) to (0, 1, 0), and the translation then adds (5, 6, 7), giving (5, 7,
  // 7). The direction above stops after the turn.
  EXPECT_TRUE(VectorsNear(TransformPoint(m, {1, 0, 0}), {5, 7, 7}, 1e-6f));
}

// Random frames like the scene's: translated, turned about any axis, scaled unequally (also by
// 7 and by 1/128, and mirrored).
Matrix4f RandomFrame(std::mt19937& rng) {
  std::uniform_real_distribution<float> coord(-500, 500), unit(-1, 1), angle(-7, 7);
  // No scale is zero, so every frame can be inverted. The range of pick must match the six
  // entries.
  const float scales[] = {1, 7, 1.0f / 128, -2, 0.3f, 12};
  std::uniform_int_distribution<int> pick(0, 5);
  Vector3f axis{unit(rng), unit(rng), unit(rng)};
  // A very short axis has no reliable direction, so the z axis stands in for it.
  if (Length(axis) < 0.01f) axis = {0, 0, 1};
  return TranslationMatrix({coord(rng), coord(rng), coord(rng)}) *
         RotationMatrix(axis, angle(rng)) *
         ScaleMatrix({scales[pick(rng)], scales[pick(rng)], scales[pick(rng)]});
}

// Largest absolute row sum: the scale against which float rounding is judged.
float Norm(const Matrix4f& m) {
  // The translation column counts too: a pure translation by (10, 0, 0) has a first row of 1 + 10
  // and so a norm of 11.
  float norm = 0;
  for (int row = 0; row < 4; ++row)
    norm = std::max(norm, std::fabs(m(row, 0)) + std::fabs(m(row, 1)) + std::fabs(m(row, 2)) +
                              std::fabs(m(row, 3)));
  return norm;
}

TEST(MatrixInverse, RoundTripsOfScaledRotatedFrames) {
  std::mt19937 rng(12345);
  for (int i = 0; i < 500; ++i) {
    // A frame under a parent frame, as the scene composes them.
    const Matrix4f m = RandomFrame(rng) * RandomFrame(rng);
    Matrix4f inv;
    // Fatal, because inv is used in all the checks below.
    ASSERT_TRUE(Invert(m, inv));
    // Rounding to float allows errors of a few units of 2^-24 times the condition number.
    const float rounding = 1e-6f * Norm(m) * Norm(inv);
    EXPECT_TRUE(MatricesNear(m * inv, Matrix4f::Identity(), rounding)) << "case " << i;
    // The point is about 300 units long, so its tolerance is scaled by its length; the error grows
    // with the size of the coordinates.
    const Vector3f p{1.5f, -20, 300};
    EXPECT_TRUE(VectorsNear(TransformPoint(inv, TransformPoint(m, p)), p, rounding * Length(p)))
        << "case " << i;
  }
}

TEST(MatrixInverse, InverseOfTheProgramsTerrainFrameIsExactToFloatPrecision) {
  // The world scaled by 7, the terrain turned and its heights scaled by 1/128.
  const Matrix4f m = ScaleMatrix({7, 7, 7}) * TranslationMatrix({16, 0, 16}) *
                     Matrix4f::FromColumns({-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}) *
                     ScaleMatrix({1, 1, 1.0f / 128});
  EXPECT_TRUE(MatricesNear(Inverse(m) * m, Matrix4f::Identity(), 1e-6f));
  // Working backwards, dividing (105, 14, 133) by 7 gives (15, 2, 19), and taking off (16, 0, 16)
  // leaves (-1, 2, 3). The turn maps (x, y, z) to (-x, z, y), so before it the point was (1, 3,
  // 2), and undoing the 1/128 height scale makes the last value 256.
  EXPECT_TRUE(VectorsNear(TransformPoint(Inverse(m), {7 * 15, 7 * 2, 7 * 19}), {1, 3, 256}, 2e-5f));
}

// The frustum is off-centre, so its third column has entries in x and y as well. The comparison is
// made on all four components, w included, with no perspective division between the two
// transforms.
TEST(MatrixInverse, InvertsAPerspectiveProjection) {
  const Matrix4f p = FrustumMatrix(-0.5f, 0.7f, -0.4f, 0.3f, 1, 1000);
  const Vector4f v{3, -2, -50, 1};
  EXPECT_TRUE(VectorsNear(Transform(Inverse(p), Transform(p, v)), v, 1e-3f));
}

// A zero scale flattens y, which no inverse can restore. Invert reports this by returning false,
// Inverse by throwing.
TEST(MatrixInverse, SingularMatrixIsReported) {
  Matrix4f result;
  EXPECT_FALSE(Invert(ScaleMatrix({1, 0, 1}), result));
  EXPECT_THROW(Inverse(ScaleMatrix({1, 0, 1})), AssertionFailure);
}

// Only the directions of the arguments count: the view direction is three times too long and up
// leans towards it, yet the axes must come out perpendicular and of unit length. Looking along +z
// with y up, the camera's right is world -x, which is what the cross product gives.
TEST(LookAtMatrix, EyeGoesToTheOriginLookingDownMinusZWithRightAlongX) {
  const Vector3f eye{10, 20, 30}, direction{0, 0, 1}, up{0, 1, 0};
  const Matrix4f v = LookAtMatrix(eye, direction * 3, {0, 2, 0.5f});  // unnormalised, skewed up
  EXPECT_TRUE(VectorsNear(TransformPoint(v, eye), {0, 0, 0}, 1e-5f));
  EXPECT_TRUE(VectorsNear(TransformPoint(v, eye + direction), {0, 0, -1}, 1e-5f));
  EXPECT_TRUE(VectorsNear(TransformPoint(v, eye + Cross(direction, up)), {1, 0, 0}, 1e-5f));
  EXPECT_TRUE(VectorsNear(TransformPoint(v, eye + up), {0, 1, 0}, 1e-5f));
}

// With up along the view direction their cross product is zero, so there is no right axis to build
// from.
TEST(LookAtMatrix, ParallelDirectionAndUpAreRejected) {
  EXPECT_THROW(LookAtMatrix({0, 0, 0}, {0, 1, 0}, {0, 2, 0}), AssertionFailure);
}

TEST(FrustumMatrix, NearCornersAndFarCentreReachTheClipBoundaries) {
  const Matrix4f p = FrustumMatrix(-2, 2, -1, 1, 1, 100);
  EXPECT_TRUE(VectorsNear(TransformPoint(p, {2, 1, -1}), {1, 1, -1}, 1e-5f));
  EXPECT_TRUE(VectorsNear(TransformPoint(p, {-2, -1, -1}), {-1, -1, -1}, 1e-5f));
  EXPECT_TRUE(VectorsNear(TransformPoint(p, {0, 0, -100}), {0, 0, 1}, 1e-5f));
  // The right edge is at x = 2 at distance 1, so it is at x = 200 at distance 100; after the
  // division by w that far-plane point lands on x = 1, z = 1.
  EXPECT_TRUE(VectorsNear(TransformPoint(p, {200, 0, -100}), {1, 0, 1}, 1e-5f));
}

}  // namespace
}  // namespace nesoria
