// gtest helpers for comparing vectors and matrices within a tolerance, with messages that show
// both values.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/math/matrix.h"
#include "platform/math/vector_types.h"

namespace nesoria {

// Compares vectors and matrices element by element against an absolute tolerance; the gtest result
// returned records nothing until an EXPECT_TRUE or ASSERT_TRUE around the call reports it.
inline std::string ToString(Vector3f v) {
  std::ostringstream s;
  // A stream prints six significant digits by default, so nearly equal values can look the same in
  // a failure message.
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

inline std::string ToString(Vector4f v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
  return s.str();
}

inline ::testing::AssertionResult VectorsNear(Vector3f actual, Vector3f expected, float tolerance) {
  const Vector3f d = actual - expected;
  // With tolerance 0.5 a difference of (0.5, 0.5, 0.5) passes, though its length is about 0.87.
  if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << ToString(actual) << ", expected " << ToString(expected);
}

inline ::testing::AssertionResult VectorsNear(Vector4f actual, Vector4f expected, float tolerance) {
  // Equal infinities fail, since their difference is NaN and NaN <= tolerance is false.
  const Vector4f d = actual - expected;
  if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance &&
      std::fabs(d.w) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << ToString(actual) << ", expected " << ToString(expected);
}

inline ::testing::AssertionResult MatricesNear(const Matrix4f& actual, const Matrix4f& expected,
                                               float tolerance) {
  // Stops at the first mismatch, NaN included through the negated <=; m[6] is reported as row 2,
  // column 1.
  for (int i = 0; i < 16; ++i)
    if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance))
      return ::testing::AssertionFailure()
             << "element " << i << " (row " << i % 4 << ", column " << i / 4 << ") is "
             << actual.m[i] << ", expected " << expected.m[i];
  return ::testing::AssertionSuccess();
}

}  // namespace nesoria
