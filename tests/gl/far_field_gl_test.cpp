// The far field's pass on a real context: the sea to the horizon, a far island from a far
// tile (its texture in its chunk's atlas), a tile fading in, and the depth buffer left clear
// for the near field, laid out as the program lays out its scene (a frame scaled by 7, the
// land in a child frame with the height along its local z).
#include "random_landscape/far_field_view.h"

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "platform/gl/material_library.h"
#include "platform/gl/render_target.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_buffer.h"
#include "random_landscape/far_field.h"
#include "tests/gl/gl_fixture.h"

namespace nesoria {
namespace {

constexpr int cSize = 96;

class FarFieldGLTest : public OffscreenGLFixture {
protected:
  FarFieldGLTest() : OffscreenGLFixture(cSize, cSize) {}

  void SetUp() override {
    OffscreenGLFixture::SetUp();
    if (HasFatalFailure()) return;
    cube_.SetScale({7, 7, 7});
    land_.SetDirection({0, 1, 0});
    land_.SetUp({0, 0, 1});
    // Over terrain (320, 64 - 300): 300 frame units (2100 world units) before the middle of
    // land tile (2, 0), beyond the near field's 1344, looking at it a little downwards.
    camera_.SetPosition({-320, 30, 64 - 300});
    camera_.SetDirection({0, -0.08f, 1});
    camera_.SetDepthOfView(1344);
    library_.AddTextureMaterial("Sea", WaterImage());
    view_.SetFrame(&land_);
    view_.SetFarField(&field_);
    view_.SetSeaMaterial(&library_, "Sea");
    view_.SetDistances(1344, 14336);
    view_.SetClock([this] { return now_; });
    buffer_.SetBackgroundColor({0, 0, 0, 1});
  }
  void TearDown() override {
    scene_.DestroyHandles();
    library_.DestroyHandles();
    OffscreenGLFixture::TearDown();
  }
  // A flat island at land tile (x, z), `height` internal units high, in red.
  static FarTile Island(int32_t x, int32_t z, int16_t height) {
    FarTile t;
    t.x = x;
    t.z = z;
    t.heights.assign(size_t(cFarTileSamples) * cFarTileSamples, height);
    t.highest = height;
    for (int i = 0; i < cFarTileTexels * cFarTileTexels; ++i)
      t.texels.insert(t.texels.end(), {0, 0, 255});  // blue, green, red
    return t;
  }
  struct Counts {
    int red = 0, sea = 0, background = 0;
  };
  Counts Render() {
    buffer_.Render(scene_, camera_, cSize, cSize);
    const Bitmap24 image = target_->ReadPixels();
    Counts c;
    for (int y = 0; y < cSize; ++y)
      for (int x = 0; x < cSize; ++x) {
        const Color32 p = image.Pixel(x, y);
        const int r = GetRValue(p), g = GetGValue(p), b = GetBValue(p);
        if (r > 150 && g < 60 && b < 60) ++c.red;
        if (b > 120 && b > r + 60) ++c.sea;
        if (r + g + b < 10) ++c.background;
      }
    return c;
  }

  Scene scene_;
  DummyCube cube_{&scene_.Root()};
  Camera camera_{&cube_};
  FarFieldView view_{&cube_};
  DummyCube land_{&cube_};
  MaterialLibrary library_;
  SceneBuffer buffer_;
  FarField field_{
      1, FarFieldSource{[](int32_t, int32_t) { return true; }, [](int32_t, int32_t) { return 0; },
                        [] { return LandTileRecipe{}; }, [] { return true; }}};
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(FarFieldGLTest, DrawsTheSeaToTheHorizonAndTheIslandsOfItsTiles) {
  // The sea alone: below the horizon, sky (the background) above it, and nothing nearer than
  // the near field's end, which the near field draws over (the bottom rows).
  Counts c = Render();
  EXPECT_EQ(c.red, 0);
  EXPECT_GT(c.sea, cSize * cSize / 10);
  EXPECT_GT(c.background, cSize * cSize / 4);
  const Bitmap24 sea = target_->ReadPixels();
  EXPECT_TRUE(ColourNear(sea.Pixel(cSize / 2, cSize - 1), 0, 0, 0)) << "within the near field";
  EXPECT_TRUE(ColourNear(sea.Pixel(cSize / 2, 0), 0, 0, 0)) << "the sky";

  // An island arrives: with no fade it shows in the first frame, in one draw for its chunk.
  view_.SetFadeTime(std::chrono::milliseconds(0));
  field_.Update(2, -3);
  field_.Offer(Island(2, 0, 2000));
  c = Render();
  EXPECT_GT(c.red, 40);
  EXPECT_EQ(view_.Chunks(), 1u);
  EXPECT_EQ(view_.LastDrawCalls(), 2) << "the sea and the chunk";
  EXPECT_GT(view_.LastTriangles(), 0);

  // The near field draws over the far one as over a background: no depth is left behind.
  float depth = 0;
  glReadPixels(cSize / 2, cSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_EQ(depth, 1.0f);

  // An island under the sea is not drawn; one beyond the draw radius neither.
  field_.Offer(Island(1, 0, -500));
  view_.SetDrawRadius(1);
  field_.Update(2, -4);  // a move: the view's chunk is rebuilt for the new camera tile
  Render();
  c = Render();
  EXPECT_EQ(c.red, 0);
}

TEST_F(FarFieldGLTest, ATileFadesInOverTheSea) {
  view_.SetFadeTime(std::chrono::milliseconds(1000));
  field_.Update(2, -3);
  field_.Offer(Island(2, 0, 2000));
  Counts c = Render();  // uploaded now: fully transparent
  EXPECT_EQ(c.red, 0);
  now_ += std::chrono::milliseconds(500);
  c = Render();  // half way: red over blue, neither
  EXPECT_EQ(c.red, 0);
  const Bitmap24 half = target_->ReadPixels();
  now_ += std::chrono::milliseconds(600);
  c = Render();
  EXPECT_GT(c.red, 40);
  // Somewhere the half-faded island showed, halfway between the sea and red.
  const Bitmap24 full = target_->ReadPixels();
  int between = 0;
  for (int y = 0; y < cSize; ++y)
    for (int x = 0; x < cSize; ++x) {
      const Color32 f = full.Pixel(x, y), h = half.Pixel(x, y);
      if (GetRValue(f) > 150 && GetRValue(h) > 60 && GetRValue(h) < 200) ++between;
    }
  EXPECT_GT(between, 20);
}

// In a film the view is immediate: the first frame after tiles arrive shows every one of them,
// uploaded, rebuilt into their chunks and not fading, as the view would once it has settled; and
// the chunks' atlases go with their tiles.
TEST_F(FarFieldGLTest, AnImmediateViewShowsEveryTileInItsFirstFrame) {
  field_.Update(2, -3);
  // More tiles than a frame uploads and more chunks than it rebuilds.
  for (int32_t x : {-1, 1, 2, 3})
    for (int32_t z = 0; z < 10; ++z)
      field_.Offer(Island(x, z, 2000));
  const int spread = Render().red;  // uploads spread out, fading in from transparent
  view_.SetImmediate(true);
  const Counts first = Render();
  const Bitmap24 immediate = target_->ReadPixels();
  EXPECT_GT(first.red, spread);
  EXPECT_EQ(view_.Atlases(), int32_t(view_.Chunks()));
  EXPECT_EQ(view_.Chunks(), 4u);

  view_.SetImmediate(false);
  for (int frame = 0; frame < 20; ++frame) {
    now_ += std::chrono::seconds(1);
    Render();
  }
  const Bitmap24 settled = target_->ReadPixels();
  int differing = 0;
  for (int y = 0; y < cSize; ++y)
    for (int x = 0; x < cSize; ++x)
      differing += immediate.Pixel(x, y) != settled.Pixel(x, y);
  EXPECT_EQ(differing, 0);

  field_.Update(100, 100);                 // every tile out of reach
  for (int frame = 0; frame < 3; ++frame)  // two chunks are rebuilt a frame
    Render();
  EXPECT_EQ(view_.Chunks(), 0u);
  EXPECT_EQ(view_.Atlases(), 0);
}

}  // namespace
}  // namespace nesoria
