// How steady the view stays far out. The camera flies straight on in small steps, as the
// frame loop moves it (float offsets from the render origin, Camera::Move, the origin
// following between frames as World::FollowOrigin moves it), and a square of ground points
// around it is projected twice: through the program's own float pipeline (its view matrix,
// the renderer's absolute matrix, their product and the vertex transform in float, as the
// driver does them, with the vertices relative to the origin as the renderer emits them) and
// exactly, in double, from the path the camera should follow. The jitter is the largest
// change, from one frame to the next, of the difference between the two screen positions,
// in pixels.
#include "app/flight/far_limit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/math/matrix.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {
namespace {

constexpr int cWidth = 626, cHeight = 488;  // the window's 3D view

struct View {
  const char* label;
  float height;        // camera above flat ground at 0, frame units
  float pitchDegrees;  // down
  float stepPerFrame;  // frame units: 10 a second at 60 frames, or slower
};

struct D3 {
  double x, y, z;
};
D3 Sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Cross(D3 a, D3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3 Unit(D3 a) {
  const double l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}
D3 Of(Vector3f v) { return {v.x, v.y, v.z}; }

// Largest frame-to-frame change of the rendering error over `frames` frames of flight
// starting at frame position (d, d), in pixels. Without `origin` the camera stays at the zero
// origin, as every position was single precision before there was one.
double Jitter(double d, const View& view, float headingZ = 0.75f, bool origin = true,
              int frames = 120) {
  DummyCube cube;
  cube.SetScale({7, 7, 7});
  Camera camera(&cube);
  camera.SetDepthOfView(1344);
  camera.SetFocalLength(50);
  TerrainRenderer renderer(&cube);
  renderer.SetDirection({0, 1, 0});
  renderer.SetUp({0, 0, 1});
  // Heading along a diagonal, so both ground axes round; pitched down.
  const float pitch = view.pitchDegrees * float(M_PI / 180);
  const Vector3f heading = Normalize(Vector3f{1, 0, headingZ});
  const Vector3f dir = Normalize(heading * std::cos(pitch) + Vector3f{0, -std::sin(pitch), 0});
  const Vector3f right = Cross(dir, Vector3f{0, 1, 0});
  camera.SetDirection(dir);
  camera.SetUp(Normalize(Cross(right, dir)));
  if (origin)
    camera.SetFramePosition({d, view.height, d});
  else
    camera.SetPosition({float(d), view.height, float(d)});
  // The flight as the frame loop makes it: float offsets, one Move a frame, the height set
  // anew, the origin moved between frames. Rounding makes its steps uneven; the steady path
  // it should follow is the straight line at its mean step (a steady bias in speed is not
  // jitter).
  std::vector<Vector3d> path{camera.FramePosition()};
  std::vector<Vector3d> origins{camera.Origin()};
  for (int n = 1; n < frames; ++n) {
    camera.Move(view.stepPerFrame);
    Vector3f p = camera.Position();
    p.y = view.height;
    camera.SetPosition(p);
    if (origin) camera.RecentreOrigin();
    path.push_back(camera.FramePosition());
    origins.push_back(camera.Origin());
  }
  const Vector3d start = path.front();
  // A camera that no longer moves (single precision far out) is worse than any jitter.
  const double flown = std::hypot(path.back().x - start.x, path.back().z - start.z);
  if (!(flown > 0.5 * view.stepPerFrame * (frames - 1) * std::hypot(dir.x, dir.z)))
    return std::numeric_limits<double>::infinity();
  const D3 mean = {(path.back().x - start.x) / (frames - 1), 0,
                   (path.back().z - start.z) / (frames - 1)};
  const Matrix4f projection = camera.ProjectionMatrix(cWidth, cHeight);
  const Matrix4f& ground = renderer.AbsoluteMatrix();  // terrain units to world, exact

  double worst = 0;
  // Screen-position errors (x, y) of each ground point in the last frame; NaN off screen.
  std::vector<std::pair<double, double>> lastError;
  int64_t cx = 0, cz = 0;
  for (int n = 0; n < frames; ++n) {
    const Vector3d o = origins[n];
    camera.SetPosition({float(path[n].x - o.x), float(path[n].y - o.y), float(path[n].z - o.z)});
    const D3 exactFrame = {start.x + mean.x * n, view.height, start.z + mean.z * n};
    const D3 eye = {7 * exactFrame.x, 7 * exactFrame.y, 7 * exactFrame.z};
    const D3 f = Unit(Of(camera.AbsoluteDirection()));
    const D3 s = Unit(Cross(f, Of(camera.AbsoluteUp())));
    const D3 u = Cross(s, f);
    const Matrix4f modelView = camera.ViewMatrix() * ground;  // glMultMatrixf, in float

    std::vector<std::pair<double, double>> error;
    if (n == 0) {
      // Ground points around the spot the camera looks at first, on the terrain's grid.
      const double reach = view.height / std::tan(double(pitch) + 1e-9);
      const D3 flat = Unit({heading.x, 0, heading.z});
      cx = int64_t(-(exactFrame.x + flat.x * reach));
      cz = int64_t(exactFrame.z + flat.z * reach);
    }
    // Frame (X, Y, Z) lies above terrain (-X, Z): the renderer's origin in samples.
    const int64_t ox = int64_t(-o.x), oz = int64_t(o.z);
    for (int gz = -24; gz <= 24; gz += 4)
      for (int gx = -24; gx <= 24; gx += 4) {
        // As the patch emits it: relative to the origin, small and exact.
        const Vector3f v{float(cx + gx - ox), float(cz + gz - oz), 0};
        const Vector4f clip =
            Transform(projection, Transform(modelView, Vector4f{v.x, v.y, v.z, 1}));
        const D3 world = {-7.0 * double(cx + gx), 0, 7.0 * double(cz + gz)};
        const D3 rel = Sub(world, eye);
        const double ex = Dot(s, rel), ey = Dot(u, rel), ez = -Dot(f, rel);
        const double cxd = projection(0, 0) * ex + projection(0, 2) * ez;
        const double cyd = projection(1, 1) * ey + projection(1, 2) * ez;
        const double cwd = -ez;
        const double nan = std::nan("");
        if (cwd < 1 || clip.w < 1) {
          error.push_back({nan, nan});
          continue;
        }
        const double pxExact = (cxd / cwd + 1) * cWidth / 2,
                     pyExact = (cyd / cwd + 1) * cHeight / 2;
        const double px = (double(clip.x) / clip.w + 1) * cWidth / 2;
        const double py = (double(clip.y) / clip.w + 1) * cHeight / 2;
        const bool onScreen = pxExact >= 0 && pxExact < cWidth && pyExact >= 0 && pyExact < cHeight;
        error.push_back(onScreen ? std::pair{px - pxExact, py - pyExact} : std::pair{nan, nan});
        if (!onScreen || lastError.empty() || std::isnan(lastError[error.size() - 1].first))
          continue;
        const auto [lx, ly] = lastError[error.size() - 1];
        worst = std::max(worst, std::hypot(error.back().first - lx, error.back().second - ly));
      }
    lastError = error;
  }
  return worst;
}

// Worst over a few headings, so that both ground axes round in every proportion.
double WorstJitter(double d, const View& view, bool origin = true) {
  double worst = 0;
  for (const float headingZ : {0.0f, 0.3f, 0.75f, 1.0f, -2.0f})
    worst = std::max(worst, Jitter(d, view, headingZ, origin));
  return worst;
}

// The camera at its lowest (one unit) looking 45 degrees down sees the nearest ground the
// controls allow; the start height shows the usual flight.
const View cClosest{"lowest, 45 degrees down", 1, 45, 10.0f / 60};
const View cStartHeight{"start height, 20 degrees down", 6, 20, 10.0f / 60};

TEST(FarLimit, NoVisibleJitterAnywhereInTheWorld) {
  // Both signs, at the start, across the first origin moves, and out to the world's edge.
  for (const View& view : {cClosest, cStartHeight}) {
    SCOPED_TRACE(view.label);
    EXPECT_LT(WorstJitter(16, view), 0.01);
    for (const double d : {1e3, 3070.0, 1e5, 1e7, 2e9, -2e9, cWorldEdge - 100}) {
      SCOPED_TRACE(d);
      EXPECT_LT(WorstJitter(d, view), 0.5);
    }
  }
  // The measurement sees what single precision did without an origin.
  EXPECT_GT(WorstJitter(16384, cClosest, false), 0.5);
}

// The measurement behind the table: run with --gtest_also_run_disabled_tests.
TEST(FarLimit, DISABLED_JitterByDistance) {
  for (const View& view : {cClosest, cStartHeight, View{"start height, level", 6, 0.5f, 10.0f / 60},
                           View{"lowest, 45 degrees down, speed x0.1", 1, 45, 1.0f / 60}}) {
    std::printf("%s:\n", view.label);
    std::printf("  %14s  %16s  %16s\n", "frame units", "with the origin", "single precision");
    for (const double d : {1e3, 4096.0, 16384.0, 1e5, 1e7, 1e9, 2e9})
      std::printf("  %14.0f  %13.3f px  %13.3f px\n", d, WorstJitter(d, view),
                  WorstJitter(d, view, false));
  }
}

}  // namespace
}  // namespace nesoria
