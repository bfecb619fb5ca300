// Tests of the render context: the camera in world coordinates, and volume clipping.
#include "platform/scene/render_context.h"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "tests/support/vector_expect.h"

namespace nesoria {
namespace {

// The camera sits inside a cube scaled by 7, so its position (1, 2, 3) becomes (7, 14, 21) in the
// world. Directions stay at unit length, and the near and far distances are passed on unscaled.
TEST(RenderContextInfo, DescribesTheCameraInWorldCoordinates) {
  DummyCube cube;
  cube.SetScale({7, 7, 7});
  Camera c(&cube);
  c.SetPosition({1, 2, 3});
  c.SetDirection({0, 0, -1});
  c.SetDepthOfView(1344);
  c.SetNearPlane(2);
  const RenderContextInfo rci = MakeRenderContextInfo(c, 800, 600);
  EXPECT_TRUE(VectorsNear(rci.cameraPosition, {7, 14, 21, 1}, 1e-4f));
  EXPECT_TRUE(VectorsNear(rci.cameraDirection, {0, 0, -1}, 1e-6f));
  EXPECT_TRUE(VectorsNear(rci.cameraUp, {0, 1, 0}, 1e-6f));
  EXPECT_TRUE(VectorsNear(rci.rcci.origin, {7, 14, 21}, 1e-4f));
  EXPECT_TRUE(VectorsNear(rci.rcci.clippingDirection, {0, 0, -1}, 1e-6f));
  EXPECT_EQ(rci.rcci.nearClippingDistance, 2);
  EXPECT_EQ(rci.rcci.farClippingDistance, 1344);
  EXPECT_EQ(rci.viewPortWidth, 800);
  EXPECT_EQ(rci.viewPortHeight, 600);
  // Half-diagonal tangent: tan 30 degrees across, three quarters of that up.
  const float tanX = std::tan(float(std::numbers::pi / 6)), tanY = tanX * 0.75f;
  // For 800 by 600 the tangents are about 0.577 and 0.433, so the radius is about 0.722. Measuring
  // to the corner makes the cone enclose the whole rectangular view.
  EXPECT_NEAR(rci.rcci.viewPortRadius, std::sqrt(tanX * tanX + tanY * tanY), 1e-5f);
}

// A camera at the origin looking along +Z with near 1, far 100 and a 90 degree cone.
RenderContextClippingInfo SimpleClip() {
  RenderContextClippingInfo clip;
  clip.origin = {0, 0, 0};
  clip.clippingDirection = {0, 0, 1};
  // The radius is the tangent of half the cone's angle: with 1, the cone is as wide to each side
  // as it is far from the eye.
  clip.viewPortRadius = 1;
  clip.nearClippingDistance = 1;
  clip.farClippingDistance = 100;
  return clip;
}

// A sphere and whether it should be clipped against SimpleClip; what names the case when it fails.
struct ClipCase {
  const char* what;
  Vector3f centre;
  float radius;
  bool clipped;
};

// Several cases come in pairs on either side of a limit. At z = 0.2 a radius of 0.3 reaches only
// 0.5, short of the near plane at 1, while 0.9 reaches 1.1. The sphere at (60, 0, 20) is (60 - 20)
// / sqrt(2), about 28.3, from the cone, so radius 10 misses it and 30 reaches in.
TEST(IsVolumeClipped, ObviousCases) {
  const ClipCase cases[] = {
      {"straight ahead", {0, 0, 50}, 1, false},
      {"around the eye", {0, 0, 0}, 5, false},
      {"behind the eye", {0, 0, -10}, 5, true},
      {"between eye and near plane", {0, 0, 0.2f}, 0.3f, true},
      {"touching the near plane", {0, 0, 0.2f}, 0.9f, false},
      {"beyond the far plane", {0, 0, 120}, 10, true},
      {"straddling the far plane", {0, 0, 105}, 10, false},
      {"beside the cone", {60, 0, 20}, 10, true},
      {"reaching into the cone", {60, 0, 20}, 30, false},
      {"behind and beside, reaching the cone", {-3, 0, -1}, 4, false},
      {"behind and beside, out of reach", {-30, 0, -1}, 4, true},
      {"point inside", {10, 10, 30}, 0, false},
  };
  for (const ClipCase& c : cases)
    EXPECT_EQ(IsVolumeClipped(c.centre, c.radius, SimpleClip()), c.clipped) << c.what;
}

// True when any of many points of the sphere lands inside the camera's clip volume.
bool SomePointVisible(const Matrix4f& viewProjection, Vector3f origin, Vector3f axis,
                      Vector3f centre, float radius, std::mt19937& rng) {
  // Three normally distributed values, normalised, give directions spread evenly over the sphere.
  // Sampling can prove a sphere visible but not invisible: false only means that no tried point
  // showed.
  std::normal_distribution<float> gauss;
  std::uniform_real_distribution<float> uniform(0, 1);
  auto visible = [&](Vector3f p) {
    const Vector4f c = Transform(viewProjection, Point(p));
    // The clip test is done before dividing by w; requiring w > 0 rules out points behind the eye.
    return c.w > 0 && std::fabs(c.x) <= c.w && std::fabs(c.y) <= c.w && std::fabs(c.z) <= c.w;
  };
  // The sphere's points nearest the view axis and nearest the eye are the likeliest to show.
  const Vector3f toAxis = origin + axis * Dot(centre - origin, axis) - centre;
  // The axis must have unit length for the projection onto it to be right. A centre exactly on the
  // axis has no direction towards it, so the length is checked before normalising.
  if (Length(toAxis) > 0 && visible(centre + Normalize(toAxis) * radius)) return true;
  if (visible(centre + Normalize(origin - centre) * radius)) return true;
  for (int i = 0; i < 400; ++i) {
    const Vector3f d = Normalize(Vector3f{gauss(rng), gauss(rng), gauss(rng)});
    // Odd samples lie on the surface, even ones inside. The cube root spreads the inner ones
    // evenly through the volume instead of crowding them at the centre.
    const float r = i % 2 ? radius : radius * std::cbrt(uniform(rng));
    if (visible(centre + d * r)) return true;
  }
  return false;
}

// Tests one direction only: a sphere that shows must not be clipped, while keeping one that does
// not show is no failure. The fixed seed starts each run from the same generator state.
TEST(IsVolumeClipped, NeverClipsASphereThatShowsOnScreen) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> unit(-1, 1), coord(-200, 200);
  std::uniform_real_distribution<float> focal(15, 120), radius(0.1f, 60), depth(50, 600);
  std::uniform_int_distribution<int> size(50, 1600);
  int clippedCount = 0, total = 0;
  for (int view = 0; view < 60; ++view) {
    Camera camera;
    camera.SetPosition({coord(rng), coord(rng), coord(rng)});
    camera.SetDirection({unit(rng), unit(rng), unit(rng) + 0.01f});
    camera.SetUp({unit(rng), unit(rng), unit(rng) + 0.01f});
    camera.SetFocalLength(focal(rng));
    // Gives a near plane between 0.5 and 4.5, well short of the smallest depth of view, 50.
    camera.SetNearPlane(0.5f + 2 * (unit(rng) + 1));
    camera.SetDepthOfView(depth(rng));
    const int w = size(rng), h = size(rng);
    const RenderContextInfo rci = MakeRenderContextInfo(camera, w, h);
    // Takes world points straight to clip space, the view being applied first.
    const Matrix4f viewProjection = rci.projectionMatrix * rci.viewMatrix;
    for (int i = 0; i < 200; ++i) {
      // Spheres around the visible volume and somewhat beyond it in every direction.
      const float along = (unit(rng) * 0.7f + 0.5f) * camera.DepthOfView() * 1.3f;
      // The sideways spread grows with distance as the cone does, and the added 20 keeps it from
      // vanishing near the eye.
      const Vector3f centre = rci.rcci.origin + rci.cameraDirection * along +
                              Vector3f{unit(rng), unit(rng), unit(rng)} * (std::fabs(along) + 20);
      const float r = radius(rng);
      const bool clipped = IsVolumeClipped(centre, r, rci.rcci);
      // There are 60 views of 200 spheres, 12000 in all, so the final check needs more than 2400
      // of them clipped.
      ++total;
      if (clipped) ++clippedCount;
      if (clipped) {
        EXPECT_FALSE(
            SomePointVisible(viewProjection, rci.rcci.origin, rci.cameraDirection, centre, r, rng))
            << "view " << view << ": sphere at " << ToString(centre) << " radius " << r
            << " is visible but was clipped";
      }
    }
  }
  // The comparison only means something if the test clips a good share of the cases.
  EXPECT_GT(clippedCount, total / 5);
}

}  // namespace
}  // namespace nesoria
