// Tests of the camera: its verbs, its view in world units, and its projection.
#include "platform/scene/camera.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/base/assertion.h"
#include "platform/scene/dummy_cube.h"
#include "tests/support/vector_expect.h"

namespace nesoria {
namespace {

// Normalised device coordinates of a world point seen by `camera` in a w x h viewport.
Vector3f Ndc(const Camera& camera, Vector3f world, int w = 800, int h = 600) {
  // The view matrix acts first, then the projection. The result has to include the divide by w, or
  // the points at distance 100 below could not come out at 1.
  return TransformPoint(camera.ProjectionMatrix(w, h) * camera.ViewMatrix(), world);
}

TEST(Camera, Defaults) {
  Camera c;
  EXPECT_EQ(c.FocalLength(), 50);
  EXPECT_EQ(c.NearPlane(), 1);
  EXPECT_GT(c.DepthOfView(), c.NearPlane());
  EXPECT_TRUE(VectorsNear(c.Direction(), {0, 0, 1}, 0));
  EXPECT_TRUE(VectorsNear(c.Up(), {0, 1, 0}, 0));
}

TEST(Camera, MoveGoesAlongTheDirectionInTheParentFrame) {
  DummyCube cube;
  cube.SetScale({7, 7, 7});
  Camera c(&cube);
  c.SetPosition({16, 0, 16});
  c.SetDirection({1, 0, 0});
  c.Move(10);
  EXPECT_TRUE(VectorsNear(c.Position(), {26, 0, 16}, 1e-5f));
  // The parent's scale of 7 applies on top of the local position: 26 * 7 = 182 and 16 * 7 = 112. A
  // local move of 10 is therefore 70 world units.
  EXPECT_TRUE(VectorsNear(c.AbsolutePosition(), {182, 0, 112}, 1e-4f));
  c.Move(-4);
  EXPECT_TRUE(VectorsNear(c.Position(), {22, 0, 16}, 1e-5f));
}

// The render origin: zero within the first cell, where Position() is the frame position
// itself (so every float is what it was before there was an origin); whole cells beyond,
// following the camera past its reach without changing where the camera is.
TEST(Camera, TheRenderOriginIsZeroNearTheStartAndFollowsFarOut) {
  const double reach = Camera::cOriginReach, cell = Camera::cOriginCell;
  struct Case {
    double x, z;
    double originX, originZ;
  };
  for (const Case& c :
       {Case{16, 16, 0, 0}, Case{-reach, reach, 0, 0}, Case{1234.5678, -3071.99, 0, 0},
        Case{reach + 1, 0, cell, 0}, Case{-1e9, 2e9, -244141 * cell, 488281 * cell},
        Case{1000000000.000244140625, 0, 244141 * cell, 0}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
    Camera camera;
    camera.SetFramePosition({c.x, 6, c.z});
    EXPECT_EQ(camera.Origin(), (Vector3d{c.originX, 0, c.originZ}));
    // The place to a float's step at the offset.
    EXPECT_EQ(camera.FramePosition(), (Vector3d{c.originX + double(float(c.x - c.originX)), 6,
                                                c.originZ + double(float(c.z - c.originZ))}));
    if (c.originX == 0 && c.originZ == 0) {
      EXPECT_EQ(camera.Position().x, float(c.x));
      EXPECT_EQ(camera.Position().z, float(c.z));
    }
  }
  // Flying on: the origin stays until the camera is past its reach, then moves a whole cell
  // and the place stays exactly where it was.
  Camera camera;
  camera.SetDirection({1, 0, 0});
  camera.SetFramePosition({reach - 1, 0, 0});
  camera.Move(0.75f);
  EXPECT_FALSE(camera.RecentreOrigin());
  camera.Move(0.5f);
  const Vector3d at = camera.FramePosition();
  EXPECT_TRUE(camera.RecentreOrigin());
  EXPECT_EQ(camera.Origin().x, cell);
  EXPECT_EQ(camera.FramePosition(), at);
  EXPECT_LE(std::abs(camera.Position().x), float(cell / 2));
  EXPECT_THROW(camera.SetFramePosition({std::nan(""), 0, 0}), std::invalid_argument);
}

TEST(Camera, PositiveTurnGoesToTheRightOnScreen) {
  Camera c;  // direction +Z, up +Y: the screen's right is Direction x Up = -X
  c.Turn(90);
  EXPECT_TRUE(VectorsNear(c.Direction(), {-1, 0, 0}, 1e-6f));
  EXPECT_TRUE(VectorsNear(c.Up(), {0, 1, 0}, 1e-6f));
  c.Turn(-90);
  EXPECT_TRUE(VectorsNear(c.Direction(), {0, 0, 1}, 1e-6f));

  // What lay to the right on screen before a small turn lies nearer the centre after it.
  Camera d;
  d.SetPosition({0, 0, 0});
  // About 16.7 degrees to the right (atan 0.3), so a turn of 5 brings the point nearer the centre
  // without carrying it across.
  const Vector3f rightAhead{-3, 0, 10};
  const float before = Ndc(d, rightAhead).x;
  EXPECT_GT(before, 0);
  d.Turn(5);
  EXPECT_LT(Ndc(d, rightAhead).x, before);
}

TEST(Camera, PositivePitchLooksUp) {
  Camera c;
  c.Pitch(90);
  EXPECT_TRUE(VectorsNear(c.Direction(), {0, 1, 0}, 1e-6f));
  EXPECT_TRUE(VectorsNear(c.Up(), {0, 0, -1}, 1e-6f));
  // Pitches add up: 90 - 120 = -30 degrees, so the direction's y should be near sin(-30) = -0.5.
  c.Pitch(-120);
  EXPECT_LT(c.Direction().y, 0);
  EXPECT_NEAR(Dot(c.Direction(), c.Up()), 0, 1e-6f);
  EXPECT_NEAR(Length(c.Up()), 1, 1e-6f);
}

TEST(Camera, TurnIsAboutTheCamerasOwnUpAxis) {
  Camera c;
  c.Pitch(30);
  const Vector3f up = c.Up();
  // After the pitch the camera's up differs from the world's Y axis. A turn about world Y would
  // swing this up vector round and fail the next check.
  c.Turn(45);
  EXPECT_TRUE(VectorsNear(c.Up(), up, 1e-6f));
  EXPECT_NEAR(Dot(c.Direction(), up), 0, 1e-6f);
}

TEST(Camera, ViewIsInWorldUnitsWhateverTheParentsScale) {
  DummyCube cube;
  cube.SetScale({7, 7, 7});
  Camera c(&cube);
  c.SetPosition({1, 2, 3});
  c.SetDirection({1, 0, 0});
  const Matrix4f v = c.ViewMatrix();
  // The camera's world position is (1, 2, 3) * 7, which the view takes to the origin. Ten world
  // units ahead must then read as -10 along z, not as 10 / 7.
  EXPECT_TRUE(VectorsNear(TransformPoint(v, {7, 14, 21}), {0, 0, 0}, 1e-4f));
  EXPECT_TRUE(VectorsNear(TransformPoint(v, {17, 14, 21}), {0, 0, -10}, 1e-4f));
  // Direction x Up = (1, 0, 0) x (0, 1, 0) = +Z is the screen's right.
  EXPECT_TRUE(VectorsNear(TransformPoint(v, {7, 14, 23}), {2, 0, 0}, 1e-4f));
}

TEST(Camera, FocalLengthFiftyGivesSixtyDegreesAcross) {
  Camera c;
  c.SetDepthOfView(1000);
  const float edge = std::tan(float(std::numbers::pi / 6));  // tan 30 degrees
  EXPECT_NEAR(Ndc(c, {-edge * 100, 0, 100}).x, 1, 1e-4f);    // right edge (right is -X)
  EXPECT_NEAR(Ndc(c, {edge * 100, 0, 100}).x, -1, 1e-4f);
  // Square pixels: the vertical extent follows the viewport's aspect.
  EXPECT_NEAR(Ndc(c, {0, edge * 75, 100}).y, 1, 1e-4f);
  // A longer lens narrows the view.
  c.SetFocalLength(100);
  // Doubling the focal length halves the tangent of the half angle, so the point that was on the
  // edge now lies at 2, outside the view.
  EXPECT_NEAR(Ndc(c, {-edge * 100, 0, 100}).x, 2, 1e-3f);
}

TEST(Camera, NearPlaneAndDepthOfViewBoundTheDepthRange) {
  Camera c;
  c.SetNearPlane(2);
  c.SetDepthOfView(1344);
  // The two planes are distances along the direction and map to the ends of OpenGL's depth range,
  // -1 and 1.
  EXPECT_NEAR(Ndc(c, {0, 0, 2}).z, -1, 1e-5f);
  EXPECT_NEAR(Ndc(c, {0, 0, 1344}).z, 1, 1e-5f);
}

TEST(Camera, SettersRejectNonPositiveValues) {
  // NaN compares false with everything, so a check written as "v <= 0" would let it through.
  // Infinity is positive and needs a check of its own.
  const float bad[] = {0, -1, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()};
  const std::pair<const char*, std::function<void(Camera&, float)>> setters[] = {
      {"SetDepthOfView", [](Camera& c, float v) { c.SetDepthOfView(v); }},
      {"SetFocalLength", [](Camera& c, float v) { c.SetFocalLength(v); }},
      {"SetNearPlane", [](Camera& c, float v) { c.SetNearPlane(v); }},
  };
  for (const auto& [name, set] : setters)
    for (float value : bad) {
      Camera c;
      try {
        set(c, value);
        ADD_FAILURE() << name << " accepted " << value;
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
      }
      // A refused value must leave the camera as it was.
      EXPECT_EQ(c.FocalLength(), 50);
      EXPECT_EQ(c.NearPlane(), 1);
    }
}

TEST(Camera, ProjectionNeedsAViewportAndADepthRange) {
  Camera c;
  EXPECT_THROW(c.ProjectionMatrix(0, 600), std::invalid_argument);
  EXPECT_THROW(c.ProjectionMatrix(800, -1), std::invalid_argument);
  // The setter accepts this, so the two planes may be set in either order. The conflict is raised
  // only when a projection is asked for, as an assertion about the camera's state and not as a bad
  // argument.
  c.SetDepthOfView(0.5f);  // nearer than the near plane
  EXPECT_THROW(c.ProjectionMatrix(800, 600), AssertionFailure);
}

}  // namespace
}  // namespace nesoria
