// Tests of texture-coordinate routing without a context.
#include "platform/gl/texcoord_routing.h"

#include <gtest/gtest.h>

#include "platform/base/assertion.h"

namespace nesoria {
namespace {

// Without a context there is no multitexturing, so "both units" falls back to the main one.
TEST(TexCoordRouting, PushAndPopRestoreTheRoutingWithoutAContext) {
  ASSERT_FALSE(HasMultitexture());
  EXPECT_EQ(RoutedTexCoordUnits(), cMainTexCoordUnit);
  PushTexCoordRouting();
  RouteTexCoordsToBothUnits();
  EXPECT_EQ(RoutedTexCoordUnits(), cMainTexCoordUnit);
  PopTexCoordRouting();
  EXPECT_EQ(RoutedTexCoordUnits(), cMainTexCoordUnit);
  EXPECT_THROW(PopTexCoordRouting(), AssertionFailure);
  EXPECT_THROW(EnableRoutedTexCoordArray(), AssertionFailure);
}

}  // namespace
}  // namespace nesoria
