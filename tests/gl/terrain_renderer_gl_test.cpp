// The terrain renderer on a real context: hills with a shaded, textured material per block
// drawn through the scene from a fixed camera under a scaled frame, as the program sets it
// up. The image is kept as terrain_renderer_*.png in the test's working directory.
#include "terrain/terrain_renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/dummy_cube.h"
#include "platform/image_file.h"
#include "platform/list_handle.h"
#include "platform/material_library.h"
#include "platform/render_target.h"
#include "platform/scene_buffer.h"
#include "terrain/roam_patch.h"
#include "tests/gl/gl_fixture.h"
#include "tests/support/hill_source.h"

namespace nesoria {
namespace {

constexpr int cWidth = 320, cHeight = 240;
const Vector4f cSky{166 / 255.0f, 202 / 255.0f, 240 / 255.0f, 1};

// A texture for the 64-sample block (i, j): the hills' slope shading baked in, on a green or
// ochre base that alternates by block, with a faint grid every 8 samples.
Bitmap24 BlockTexture(int i, int j) {
  Bitmap24 b(64, 64);
  const bool ochre = (i + j) % 2 != 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double gx = i * 64 + x, gy = j * 64 + y;
      const double dx = (HillSource::HeightAt(gx + 1, gy) - HillSource::HeightAt(gx - 1, gy)) / 256;
      const double dy = (HillSource::HeightAt(gx, gy + 1) - HillSource::HeightAt(gx, gy - 1)) / 256;
      const double shade = std::clamp(
          0.55 + 0.45 * (-dx * 0.6 - dy * 0.8) / std::sqrt(1 + dx * dx + dy * dy), 0.2, 1.0);
      const double grid = (x % 8 == 0 || y % 8 == 0) ? 0.85 : 1.0;
      const double r = (ochre ? 200 : 70) * shade * grid, g = (ochre ? 160 : 170) * shade * grid,
                   bl = (ochre ? 60 : 50) * shade * grid;
      b.SetPixel(x, y, RGB(uint8_t(r), uint8_t(g), uint8_t(bl)));
    }
  return b;
}

class TerrainRendererGLTest : public GLFixture {
protected:
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    target_ = std::make_unique<RenderTarget>(cWidth, cHeight);
    target_->Bind();
    cube_.SetScale({7, 7, 7});
    camera_.SetFocalLength(50);
    camera_.SetDepthOfView(1344);
    // Above terrain (-X, Z) = (96, 40), looking along terrain +y and down.
    camera_.SetPosition({-96, 60, 40});
    camera_.SetUp({0, 1, 0});
    camera_.SetDirection(Normalize(Vector3f{0, -0.45f, 1}));  // set last: up follows it
    renderer_.SetDirection({0, 1, 0});
    renderer_.SetUp({0, 0, 1});
    renderer_.SetTileSize(32);
    renderer_.SetCLODPrecision(20);
    renderer_.SetQualityDistance(300);
    renderer_.OwnMaterial().SetFrontEmission({1, 1, 1, 1});
    for (int j = -2; j < 30; ++j)
      for (int i = -2; i < 30; ++i)
        library_.AddTextureMaterial(HillSource::MaterialFor(i * 64, j * 64), BlockTexture(i, j))
            .SetFrontEmission({1, 1, 1, 1});
    renderer_.SetMaterialLibrary(&library_);
    renderer_.SetHeightDataSource(&source_);
    buffer_.SetBackgroundColor(cSky);
  }
  void TearDown() override {
    renderer_.SetHeightDataSource(nullptr);
    scene_.DestroyHandles();
    library_.DestroyHandles();
    if (target_) target_->Unbind();
    target_.reset();
    SetCompiledVertexArraysAllowed(true);
    SetMultitextureAllowed(true);
    GLFixture::TearDown();
  }

  Bitmap24 Render(const std::string& artefact) {
    buffer_.Render(scene_, camera_, cWidth, cHeight);
    buffer_.Render(scene_, camera_, cWidth, cHeight);  // a second, warm frame
    Bitmap24 image = target_->ReadPixels();
    SavePng(artefact, image);
    return image;
  }

  static bool IsSky(Color32 c) { return ColourNear(c, 166, 202, 240, 2); }

  std::unique_ptr<RenderTarget> target_;
  Scene scene_;
  DummyCube cube_{&scene_.Root()};
  Camera camera_{&cube_};
  TerrainRenderer renderer_{&cube_};
  MaterialLibrary library_;
  HillSource source_;
  SceneBuffer buffer_;
};

TEST_F(TerrainRendererGLTest, DrawsTexturedHillsWithoutGapsBelowTheHorizon) {
  const Bitmap24 image = Render("terrain_renderer.png");
  // The top rows look over the far edge of the terrain into the sky; everything in the
  // lower half is ground. A crack between tiles would let the sky through there.
  EXPECT_TRUE(IsSky(image.Pixel(cWidth / 2, 0)));
  int sky = 0, ochre = 0, green = 0;
  for (int y = cHeight / 2; y < cHeight; ++y)
    for (int x = 0; x < cWidth; ++x) {
      const Color32 c = image.Pixel(x, y);
      sky += IsSky(c);
      if (GetRValue(c) > GetGValue(c) && GetBValue(c) < 100) ++ochre;
      if (GetGValue(c) > GetRValue(c) + 40 && GetBValue(c) < 100) ++green;
    }
  EXPECT_EQ(sky, 0);
  EXPECT_GT(ochre, cWidth * cHeight / 20);  // both block textures are visible
  EXPECT_GT(green, cWidth * cHeight / 20);
  EXPECT_GT(renderer_.LastTriangleCount(), 1000);
}

TEST_F(TerrainRendererGLTest, BintreesDrawFewerTrianglesThanFullResolution) {
  renderer_.SetQualityDistance(0);
  Render("terrain_renderer_bintree.png");
  const int bintree = renderer_.LastTriangleCount();
  renderer_.ReleaseAllTiles();
  renderer_.SetQualityDistance(1e6f);
  Render("terrain_renderer_full.png");
  const int full = renderer_.LastTriangleCount();
  EXPECT_GT(bintree, 0);
  EXPECT_LT(bintree, full / 2);
}

TEST_F(TerrainRendererGLTest, SameImageWithoutTheOptionalExtensions) {
  const Bitmap24 with = Render("terrain_renderer_ext.png");
  renderer_.ReleaseAllTiles();
  SetCompiledVertexArraysAllowed(false);
  SetMultitextureAllowed(false);
  const Bitmap24 without = Render("terrain_renderer_noext.png");
  int different = 0;
  for (int y = 0; y < cHeight; ++y)
    for (int x = 0; x < cWidth; ++x)
      different += with.Pixel(x, y) != without.Pixel(x, y);
  EXPECT_EQ(different, 0);
}

TEST_F(TerrainRendererGLTest, DestroyHandleReleasesTilesAndTheNextFrameRebuildsThem) {
  Render("terrain_renderer_before.png");
  const int lists = ListHandle::LiveHandleCount();
  EXPECT_GT(lists, 0);  // near tiles compiled their strips
  scene_.DestroyHandles();
  EXPECT_EQ(renderer_.HeldTileCount(), 0u);
  EXPECT_EQ(source_.TileCount(), 0u);
  EXPECT_LT(ListHandle::LiveHandleCount(), lists);
  const Bitmap24 again = Render("terrain_renderer_after.png");
  EXPECT_GT(renderer_.LastTriangleCount(), 1000);
  EXPECT_FALSE(IsSky(again.Pixel(cWidth / 2, cHeight - 1)));
}

}  // namespace
}  // namespace nesoria
