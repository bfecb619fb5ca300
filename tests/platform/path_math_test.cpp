// Tests of path maths: slerp, orientation from axes, centripetal Catmull-Rom.
#include "platform/math/path_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace nesoria {
namespace {

constexpr double cPi = std::numbers::pi;

Quaternion AboutY(double degrees) {
  const double h = degrees * cPi / 360;
  return {0, std::sin(h), 0, std::cos(h)};
}

// The angle in degrees of the rotation from `a` to `b`, whatever their signs.
double AngleBetween(Quaternion a, Quaternion b) {
  return 2 * std::acos(std::min(1.0, std::abs(Dot(a, b)))) * 180 / cPi;
}

void ExpectNear(Vector3d a, Vector3d b, double tolerance = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Slerp, MovesAtConstantAngularSpeedAndKeepsUnitLength) {
  const Quaternion a = AboutY(10), b = AboutY(130);
  for (double u : {0.0, 0.25, 0.5, 0.9, 1.0}) {
    const Quaternion q = Slerp(a, b, u);
    EXPECT_NEAR(Dot(q, q), 1, 1e-12) << u;
    EXPECT_NEAR(AngleBetween(a, q), 120 * u, 1e-9) << u;
  }
}

TEST(Slerp, TakesTheShorterArcWhateverTheSignOfEitherEnd) {
  // 10 and 350 degrees are 20 apart the short way: halfway is 0 degrees, not 180.
  const Quaternion a = AboutY(10), b = AboutY(350);
  const Quaternion negated{-b.x, -b.y, -b.z, -b.w};
  for (const Quaternion& end : {b, negated}) {
    const Quaternion half = Slerp(a, end, 0.5);
    EXPECT_NEAR(AngleBetween(half, Quaternion{}), 0, 1e-9);
    EXPECT_NEAR(AngleBetween(Slerp(a, end, 0.25), a), 5, 1e-9);
  }
}

TEST(Slerp, NearlyEqualRotationsBlendWithoutDividingByZero) {
  const Quaternion a = AboutY(30), b = AboutY(30.0001);
  const Quaternion q = Slerp(a, b, 0.5);
  EXPECT_NEAR(AngleBetween(a, q), 0.00005, 1e-7);
  const Quaternion same = Slerp(a, a, 0.3);
  EXPECT_NEAR(AngleBetween(a, same), 0, 1e-6);
}

TEST(FromAxes, TakesTheAxesWhereTheyAreAsked) {
  struct Case {
    Vector3d x, y;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}},    // identity
      {{-1, 0, 0}, {0, 1, 0}},   // half a turn about y (trace -1)
      {{1, 0, 0}, {0, -1, 0}},   // half a turn about x
      {{0, 0, 1}, {0, 1, 0}},    // a quarter turn about y
      {{s, s, 0}, {-s, s, 0}},   // 45 degrees about z
      {{0, 1, 0}, {0, 0, 1}},    // axes cycled
      {{-1, 0, 0}, {0, -1, 0}},  // half a turn about z
  };
  for (const Case& c : cases) {
    const Quaternion q = FromAxes(c.x, c.y);
    ExpectNear(Rotate(q, {1, 0, 0}), c.x);
    ExpectNear(Rotate(q, {0, 1, 0}), c.y);
    ExpectNear(Rotate(q, {0, 0, 1}), Cross(c.x, c.y));
  }
}

// The same curve written another way: the cubic Hermite segment whose tangents are those of
// the non-uniform Catmull-Rom spline on the knots t(i+1) = t(i) + |p(i+1) - p(i)|^0.5.
Vector3d Hermite(Vector3d p0, Vector3d p1, Vector3d p2, Vector3d p3, double u) {
  const double t0 = 0, t1 = t0 + std::sqrt(Length(p1 - p0)), t2 = t1 + std::sqrt(Length(p2 - p1)),
               t3 = t2 + std::sqrt(Length(p3 - p2));
  const Vector3d m1 =
      ((p1 - p0) * (1 / (t1 - t0)) - (p2 - p0) * (1 / (t2 - t0)) + (p2 - p1) * (1 / (t2 - t1))) *
      (t2 - t1);
  const Vector3d m2 =
      ((p2 - p1) * (1 / (t2 - t1)) - (p3 - p1) * (1 / (t3 - t1)) + (p3 - p2) * (1 / (t3 - t2))) *
      (t2 - t1);
  const double u2 = u * u, u3 = u2 * u;
  return p1 * (2 * u3 - 3 * u2 + 1) + m1 * (u3 - 2 * u2 + u) + p2 * (-2 * u3 + 3 * u2) +
         m2 * (u3 - u2);
}

TEST(CentripetalCatmullRom, PassesThroughItsEndsAndFollowsTheCentripetalCurve) {
  // Unevenly spaced points, where centripetal, chordal and uniform curves all differ.
  const Vector3d p0{0, 0, 0}, p1{1, 0, 0.5}, p2{1.2, 3, 1}, p3{9, 4, 0};
  EXPECT_EQ(CentripetalCatmullRom(p0, p1, p2, p3, 0), p1);
  EXPECT_EQ(CentripetalCatmullRom(p0, p1, p2, p3, 1), p2);
  for (double u : {0.1, 0.3, 0.5, 0.77, 0.95})
    ExpectNear(CentripetalCatmullRom(p0, p1, p2, p3, u), Hermite(p0, p1, p2, p3, u), 1e-12);
}

TEST(CentripetalCatmullRom, CoincidentPointsGiveFiniteStraightMotion) {
  // A camera that hovered: the neighbours coincide with the ends.
  const Vector3d a{2, 2, 2}, b{4, 2, 2};
  for (double u : {0.25, 0.5, 0.75}) {
    const Vector3d p = CentripetalCatmullRom(a, a, b, b, u);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_NEAR(p.y, 2, 1e-9);
    EXPECT_NEAR(p.z, 2, 1e-9);
    EXPECT_GT(p.x, 2);
    EXPECT_LT(p.x, 4);
  }
  // A segment of no length stays put.
  ExpectNear(CentripetalCatmullRom(a, b, b, a, 0.5), b);
}

}  // namespace
}  // namespace nesoria
