// Tests of the scene buffer drawing: viewport, frames, turns, depth, fog, frame rate.
#include "platform/scene/scene_buffer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/gl/material_library.h"
#include "platform/gl/render_target.h"
#include "platform/scene/dummy_cube.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/test_quad.h"

namespace nesoria {
namespace {

constexpr int cSize = 128;

// A red square of half-size 1 ten units ahead of a camera looking down -Z, on black.
class SceneRenderTest : public OffscreenGLFixture {
protected:
  SceneRenderTest() : OffscreenGLFixture(cSize, cSize) {}

  void SetUp() override {
    OffscreenGLFixture::SetUp();
    if (HasFatalFailure()) return;
    camera_.SetDirection({0, 0, -1});
    camera_.SetDepthOfView(1000);
    quad_.SetPosition({0, 0, -10});
    quad_.OwnMaterial().SetFrontEmission({1, 0, 0, 1});
  }
  void TearDown() override {
    scene_.DestroyHandles();
    OffscreenGLFixture::TearDown();
  }

  Bitmap24 Render() {
    buffer_.Render(scene_, camera_, cSize, cSize);
    return target_->ReadPixels();
  }

  // Pixel column or row (from the top for rows) where a point at `tangent` of the view's
  // half-angle appears: the view spans tan 30 degrees each way.
  static int ScreenOffset(float tangent) { return int(cSize * (0.5f + 0.5f * tangent / 0.57735f)); }

  Scene scene_;
  Camera camera_{&scene_.Root()};
  TestQuad quad_{&scene_.Root()};
  SceneBuffer buffer_;
};

// A window keeps a bar below the view: the view is drawn and cleared only inside its own
// viewport, and what lies outside it stays as it was.
TEST_F(SceneRenderTest, AViewportOriginLeavesTheRestOfTheFramebufferAlone) {
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  buffer_.SetBackgroundColor({0, 1, 0, 1});
  constexpr int cBar = 20;
  buffer_.Render(scene_, camera_, cSize, cSize - cBar, 0, cBar);
  const Bitmap24 image = target_->ReadPixels();                          // top row first
  EXPECT_TRUE(ColourNear(image.Pixel(2, 2), 0, 255, 0));                 // view background
  EXPECT_TRUE(ColourNear(image.Pixel(2, cSize - cBar / 2), 0, 0, 255));  // untouched bar
  // The quad ahead is centred in the view, not in the framebuffer.
  EXPECT_TRUE(ColourNear(image.Pixel(cSize / 2, (cSize - cBar) / 2), 255, 0, 0));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(SceneRenderTest, ObjectsAreDrawnInTheirAbsoluteFrames) {
  DummyCube cube(&scene_.Root());
  cube.SetScale({2, 2, 2});
  cube.SetPosition({0, 0, -10});
  TestQuad child(&cube);
  child.SetPosition({2, 1, 0});  // world (4, 2, -10), half-size 2
  child.OwnMaterial().SetFrontEmission({0, 1, 0, 1});
  quad_.SetPosition({-4, 0, -10});
  const Bitmap24 image = Render();
  EXPECT_EQ(child.builds, 1);
  EXPECT_TRUE(ColourNear(image.Pixel(ScreenOffset(0.4f), cSize - ScreenOffset(0.2f)), 0, 255, 0));
  EXPECT_TRUE(ColourNear(image.Pixel(ScreenOffset(-0.4f), cSize / 2), 255, 0, 0));
  EXPECT_TRUE(ColourNear(image.Pixel(cSize / 2, cSize / 2), 0, 0, 0));
}

TEST_F(SceneRenderTest, TurningRightMovesTheSceneLeftAndPitchingUpMovesItDown) {
  camera_.Turn(20);
  Bitmap24 image = Render();
  const int left = ScreenOffset(-std::tan(20 * 3.14159265f / 180));
  EXPECT_TRUE(ColourNear(image.Pixel(left, cSize / 2), 255, 0, 0));
  EXPECT_TRUE(ColourNear(image.Pixel(cSize / 2, cSize / 2), 0, 0, 0));

  camera_.Turn(-20);
  camera_.Pitch(20);
  image = Render();
  EXPECT_TRUE(ColourNear(image.Pixel(cSize / 2, cSize - left), 255, 0, 0));
  EXPECT_TRUE(ColourNear(image.Pixel(cSize / 2, cSize / 2), 0, 0, 0));
}

TEST_F(SceneRenderTest, DepthIsClearedEveryFrame) {
  quad_.SetPosition({0, 0, -5});
  Render();
  quad_.SetPosition({0, 0, -10});  // farther than last frame's depth values
  EXPECT_TRUE(ColourNear(Render().Pixel(cSize / 2, cSize / 2), 255, 0, 0));
}

TEST_F(SceneRenderTest, FogHidesWhatLiesBeyondItsEnd) {
  buffer_.SetFogEnable(true);
  buffer_.SetFogColor({0, 1, 0, 1});
  buffer_.SetFogStart(1);
  buffer_.SetFogEnd(5);
  EXPECT_TRUE(ColourNear(Render().Pixel(cSize / 2, cSize / 2), 0, 255, 0));
  EXPECT_FALSE(glIsEnabled(GL_FOG)) << "fog must be off for whatever is drawn after the scene";
  buffer_.SetFogEnd(1000);
  EXPECT_TRUE(ColourNear(Render().Pixel(cSize / 2, cSize / 2), 255, 0, 0, 6));
}

TEST_F(SceneRenderTest, BadSettingsAreRejected) {
  EXPECT_THROW(buffer_.Render(scene_, camera_, 0, 10), std::invalid_argument);
  EXPECT_THROW(buffer_.SetFogStart(-1), std::invalid_argument);
  EXPECT_THROW(buffer_.SetFogEnd(std::numeric_limits<float>::infinity()), std::invalid_argument);
}

TEST_F(SceneRenderTest, FramesPerSecondCountsFramesSinceTheReset) {
  double now = 0;
  buffer_.SetPerformanceClock([&] { return now; });
  Render();
  Render();
  Render();
  now = 1.5;
  EXPECT_DOUBLE_EQ(buffer_.FramesPerSecond(), 2);
  buffer_.ResetPerformanceMonitor();
  Render();
  now = 2;
  EXPECT_DOUBLE_EQ(buffer_.FramesPerSecond(), 2);
}

TEST_F(SceneRenderTest, DestroyHandlesFreesTheObjectsTextures) {
  Bitmap24 image(4, 4);
  quad_.OwnMaterial().SetTextureImage(image);
  const int before = MaterialLibrary::LiveTextureCount();
  Render();
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before + 1);
  scene_.DestroyHandles();
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before);
}

}  // namespace
}  // namespace nesoria
