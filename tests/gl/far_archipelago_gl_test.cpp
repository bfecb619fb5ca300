// The program's archipelago far from the origin, where a start position or a click on the
// map can put the camera: configured as the program configures it, generated around the
// camera at +-10^5, +-10^7 frame units and at the world's edge, drawn for a few frames on a
// real context and asked for heights, and once more far beyond the terrain the renderer can
// address; and a move of the render origin, which must not show. The sanitizer build turns
// an undefined conversion or overflow into a failure.
#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "archipelago/archipelago_configuration.h"
#include "platform/gl/material_library.h"
#include "platform/gl/render_target.h"
#include "platform/scene/scene_buffer.h"
#include "random_landscape/nesoria_landscape.h"
#include "tests/gl/gl_fixture.h"
#include "tests/support/program_scene.h"

namespace nesoria {
namespace {

constexpr int cSize = 128;

// The program's scene around an archipelago, without the window.
struct FarWorld : ProgramScene {
  MaterialLibrary library;
  NesoriaLandscape land;
  SceneBuffer buffer;

  FarWorld() {
    renderer.SetMaterialLibrary(&library);
    land.SetTerrainRenderer(&renderer);
    ConfigureArchipelago(land);
    // The camera's tile and its eight neighbours are enough to cross tile borders.
    land.SetGenerationRadius(1);
    library.AddTextureMaterial("Sea", Bitmap24(8, 8)).SetBlending(BlendingMode::bmTransparency);
    land.SetCamera(&camera);
    const float depthOfView = float(land.LandTileSize()) * cube.Scale().x * 1.5f;
    camera.SetDepthOfView(depthOfView);
    renderer.SetQualityDistance(depthOfView / 2);
  }
  ~FarWorld() {
    scene.DestroyHandles();
    library.DestroyHandles();
  }
  // What the flight does every frame: keep the camera 6 units above ground or sea.
  void KeepAboveGround() {
    const Vector3f a = camera.AbsolutePosition();
    Vector3f p = camera.Position();
    p.y = std::max(renderer.InterpolatedHeight({a.x, a.y, a.z, 1}), land.SeaLevel()) + 6;
    camera.SetPosition(p);
  }
};

class FarArchipelagoGLTest : public OffscreenGLFixture {
protected:
  FarArchipelagoGLTest() : OffscreenGLFixture(cSize, cSize) {}
};

TEST_F(FarArchipelagoGLTest, GeneratesDrawsAndAnswersHeightsFarFromTheOrigin) {
  struct Case {
    double x, z;    // frame units
    bool drawable;  // within the terrain the renderer can address
  };
  const double edge = cWorldEdge - 64;
  for (Case c :
       {Case{1e5, -1e5, true}, Case{-1e5, 1e5, true}, Case{1e7, -1e7, true}, Case{-1e7, 1e7, true},
        Case{edge, -edge, true}, Case{-edge, edge, true}, Case{1e12, -1e12, false}}) {
    SCOPED_TRACE(testing::Message() << "frame " << c.x << ", " << c.z);
    FarWorld w;
    w.land.Initialize(c.x, c.z);
    ASSERT_FALSE(w.land.LandTiles().empty());
    const CustomRandomHDS& home = *w.land.LandTiles().front();  // the camera's tile

    for (int frame = 0; frame < 3; ++frame) {
      w.KeepAboveGround();
      w.buffer.Render(w.scene, w.camera, cSize, cSize);
      w.camera.Turn(60);
      w.camera.Move(20);
      w.land.Update();
    }
    if (!c.drawable) {
      // Land tiles are still made (at the grid's saturated edge), but nothing is drawn and
      // there is no ground to stand on.
      EXPECT_EQ(w.renderer.LastTriangleCount(), 0);
      const Vector3f a = w.camera.AbsolutePosition();
      EXPECT_EQ(w.renderer.InterpolatedHeight({a.x, a.y, a.z, 1}), 0);
      continue;
    }
    EXPECT_GT(w.renderer.LastTriangleCount(), 0);

    // Heights inside the camera's tile, away from its edges, come from that tile's map.
    float lo = 1e30f, hi = -1e30f;
    for (int x = 0; x <= home.Size(); ++x)
      for (int y = 0; y <= home.Size(); ++y) {
        lo = std::min(lo, home.HeightMap()[x][y]);
        hi = std::max(hi, home.HeightMap()[x][y]);
      }
    const double s = double(w.land.LandTileSize());
    const float scale = w.renderer.Scale().z / 128;
    const Vector3d o = w.camera.Origin();
    for (double u : {20.0, 64.0, 108.0}) {
      // Frame (X, Z) lies above terrain (-X, Z); world positions are relative to the origin.
      const double tx = double(home.LandTileInfo().x) * s + u;
      const double tz = double(home.LandTileInfo().z) * s + s - u;
      const Vector3f world = w.cube.LocalToAbsolute({float(-tx - o.x), 0, float(tz - o.z)});
      const float h = w.renderer.InterpolatedHeight({world.x, world.y, world.z, 1});
      EXPECT_TRUE(std::isfinite(h)) << u;
      EXPECT_GE(h, (lo - 1) * scale) << u;
      EXPECT_LE(h, (hi + 1) * scale) << u;
    }
  }
}

// The origin moves once the camera is past its reach. The same place drawn with the origin
// before and after the move gives the same picture (up to a rounding of a pixel's colour at
// the edges of triangles): flying across it shows no jump. Near the start and a billion out.
TEST_F(FarArchipelagoGLTest, AMoveOfTheOriginDoesNotShow) {
  for (const double base : {0.0, 100 * Camera::cOriginCell, 244140 * Camera::cOriginCell}) {
    SCOPED_TRACE(base);
    FarWorld w;
    w.land.SetSeaClock([] { return 12345u; });  // one sea for both pictures
    w.camera.SetDirection(Normalize(Vector3f{1, -0.3f, 0.2f}));
    w.camera.SetUp({0, 1, 0});
    // Just inside the origin's reach, the origin at `base`; then a step past it.
    w.camera.SetFramePosition({base, 0, 150});
    w.land.Initialize(base + Camera::cOriginReach - 0.25, 150);
    ASSERT_EQ(w.camera.Origin().x, base);
    Vector3f p = w.camera.Position();
    p.x += 0.5f;
    w.camera.SetPosition(p);
    w.KeepAboveGround();
    w.buffer.Render(w.scene, w.camera, cSize, cSize);
    const Bitmap24 before = target_->ReadPixels();
    const Vector3d at = w.camera.FramePosition();
    ASSERT_TRUE(w.camera.RecentreOrigin());
    EXPECT_EQ(w.camera.Origin().x, base + Camera::cOriginCell);
    EXPECT_EQ(w.camera.FramePosition(), at);
    EXPECT_EQ(w.renderer.Origin().x, -int32_t(base + Camera::cOriginCell));
    w.buffer.Render(w.scene, w.camera, cSize, cSize);
    const Bitmap24 after = target_->ReadPixels();
    EXPECT_GT(w.renderer.LastTriangleCount(), 0);

    int differing = 0, worst = 0;
    for (int y = 0; y < cSize; ++y)
      for (int x = 0; x < cSize * 3; ++x) {
        const int d = std::abs(int(before.ScanLine(y)[x]) - int(after.ScanLine(y)[x]));
        worst = std::max(worst, d);
        differing += d > 8;
      }
    // A few colour values at the edges of triangles round otherwise; a tile drawn where it
    // lay before the move would change thousands.
    EXPECT_LE(differing, 30) << "worst difference " << worst;
  }
}

}  // namespace
}  // namespace nesoria
