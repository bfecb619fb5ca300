// The terrain renderer on a real context: hills with a shaded, textured material per block
// drawn through the scene from a fixed camera under a scaled frame, as the program sets it
// up. The image is kept as terrain_renderer_*.png in the build tree's test-artefacts folder.
#include "terrain/terrain_renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/gl/list_handle.h"
#include "platform/gl/material_library.h"
#include "platform/gl/render_target.h"
#include "platform/image/image_file.h"
#include "platform/scene/scene_buffer.h"
#include "terrain/roam_patch.h"
#include "terrain/terrain_draw_target.h"
#include "tests/gl/block_terrain_fixture.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_state_probe.h"
#include "tests/support/artefacts.h"
#include "tests/support/hill_source.h"
#include "tests/support/program_scene.h"

namespace nesoria {
namespace {

constexpr int cWidth = 320, cHeight = 240;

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

class TerrainRendererGLTest : public BlockTerrainGLTest<HillSource> {
protected:
  TerrainRendererGLTest() : BlockTerrainGLTest(cWidth, cHeight) {}

  void SetUp() override {
    OffscreenGLFixture::SetUp();
    if (HasFatalFailure()) return;
    camera.SetDepthOfView(1344);
    // Above terrain (-X, Z) = (96, 40), looking along terrain +y and down.
    camera.SetPosition({-96, 60, 40});
    camera.SetDirection(Normalize(Vector3f{0, -0.45f, 1}));  // up follows it
    renderer.SetQualityDistance(300);
    SetUpBlocks(BlockTexture);
  }

  static bool IsSky(Color32 c) { return ColourNear(c, 166, 202, 240, 2); }

  static int DifferentPixels(const Bitmap24& a, const Bitmap24& b) {
    int n = 0;
    for (int y = 0; y < cHeight; ++y)
      for (int x = 0; x < cWidth; ++x)
        n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
  }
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
  EXPECT_GT(renderer.LastTriangleCount(), 1000);
}

TEST_F(TerrainRendererGLTest, BintreesDrawFewerTrianglesThanFullResolution) {
  renderer.SetQualityDistance(0);
  Render("terrain_renderer_bintree.png");
  const int bintree = renderer.LastTriangleCount();
  renderer.ReleaseAllTiles();
  renderer.SetQualityDistance(1e6f);
  Render("terrain_renderer_full.png");
  const int full = renderer.LastTriangleCount();
  EXPECT_GT(bintree, 0);
  EXPECT_LT(bintree, full / 2);
}

TEST_F(TerrainRendererGLTest, SameImageWithoutTheOptionalExtensions) {
  const Bitmap24 with = Render("terrain_renderer_ext.png");
  renderer.ReleaseAllTiles();
  SetCompiledVertexArraysAllowed(false);
  SetMultitextureAllowed(false);
  const Bitmap24 without = Render("terrain_renderer_noext.png");
  EXPECT_EQ(DifferentPixels(with, without), 0);
}

TEST_F(TerrainRendererGLTest, DestroyHandleReleasesTilesAndTheNextFrameRebuildsThem) {
  Render("terrain_renderer_before.png");
  const int lists = ListHandle::LiveHandleCount();
  EXPECT_GT(lists, 0);  // near tiles compiled their strips
  scene.DestroyHandles();
  EXPECT_EQ(renderer.HeldTileCount(), 0u);
  EXPECT_EQ(source_.TileCount(), 0u);
  EXPECT_LT(ListHandle::LiveHandleCount(), lists);
  const Bitmap24 again = Render("terrain_renderer_after.png");
  EXPECT_GT(renderer.LastTriangleCount(), 1000);
  EXPECT_FALSE(IsSky(again.Pixel(cWidth / 2, cHeight - 1)));
}

// Draws as OpenGL does, and throws instead of drawing the first patch.
class ThrowAtFirstPatch : public GLTerrainDrawTarget {
public:
  void DrawPatch(ROAMPatch&, AffineVectorList&, IntegerList&, TexPointList&) override {
    throw std::runtime_error("drawing a patch failed");
  }
};

// One failure inside a frame must cost that frame only: the state is put back as the frame
// found it (materials taken off, matrices popped, arrays as they were), and the next frame
// draws the same picture as if nothing had happened.
TEST_F(TerrainRendererGLTest, AFrameThatThrowsLeavesTheNextFrameAsIfNothingHappened) {
  const Bitmap24 reference = Render("terrain_renderer_reference.png");
  const auto fail = [](auto&&...) { throw std::runtime_error("a handler failed"); };
  struct Case {
    const char* where;
    std::function<void()> arm;
  };
  const Case cases[] = {
      {"the first patch, with its tile's material applied",
       [&] { renderer.SetDrawTarget(std::make_shared<ThrowAtFirstPatch>()); }},
      {"a tile's preparation, two thirds through the scan, past the near tiles",
       [&] {
         const int tiles = int(renderer.HeldTileCount());
         renderer.ReleaseAllTiles();
         source_.Clear();
         source_.failAtRequest = source_.requests + tiles * 2 / 3;
       }},
      {"the terrain bounds event", [&] { renderer.SetOnGetTerrainBounds(fail); }},
      {"the patch post-render event", [&] { renderer.SetOnPatchPostRender(fail); }},
      {"the height data post-render event, inside a material's second pass",
       [&] {
         library_.LibMaterialByName(HillSource::MaterialFor(0, 0))->SetPassCount(3);
         renderer.SetOnHeightDataPostRender([&](RenderContextInfo& rci, const auto&) {
           ScopedLibraryMaterial material(&library_, HillSource::MaterialFor(0, 0), rci);
           material.NextPass();
           throw std::runtime_error("the second pass failed");
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    c.arm();
    const GLStateProbe before = GLStateProbe::Read();
    EXPECT_THROW(buffer_.Render(scene, camera, cWidth, cHeight), std::runtime_error);
    const std::string changed = before.DifferencesTo(GLStateProbe::Read());
    EXPECT_TRUE(changed.empty()) << "changed by the failed frame:\n" << changed;
    EXPECT_EQ(library_.CurrentMaterial(), nullptr);
    EXPECT_FALSE(renderer.OwnMaterial().IsApplied());

    renderer.SetDrawTarget(nullptr);
    source_.failAtRequest = 0;
    renderer.SetOnGetTerrainBounds({});
    renderer.SetOnPatchPostRender({});
    renderer.SetOnHeightDataPostRender({});
    library_.LibMaterialByName(HillSource::MaterialFor(0, 0))->SetPassCount(1);
    EXPECT_EQ(DifferentPixels(Render("terrain_renderer_after_throw.png"), reference), 0);
  }
}

// A display list belongs to the context it was compiled in: drawn through another context,
// a near tile compiles its strip again there instead of calling a name that means nothing
// (or another list) in that context, and again when it comes back.
TEST_F(TerrainRendererGLTest, NearTilesCompileTheirListsAgainInAnotherContext) {
  renderer.SetQualityDistance(1e6f);  // every tile near
  const Bitmap24 here = Render("terrain_renderer_first_context.png");
  const int lists = ListHandle::LiveHandleCount();
  ASSERT_GT(lists, 0);
  {
    GLContext other;  // current from now on
    RenderTarget otherTarget(cWidth, cHeight);
    otherTarget.Bind();
    buffer_.Render(scene, camera, cWidth, cHeight);
    const Bitmap24 there = otherTarget.ReadPixels();
    SavePng(ArtefactPath("terrain_renderer_second_context.png"), there);
    EXPECT_EQ(DifferentPixels(there, here), 0);
    EXPECT_EQ(ListHandle::LiveHandleCount(), lists);  // the first context's are forgotten
    library_.DestroyHandles();
    otherTarget.Unbind();
  }
  context_->MakeCurrent();
  target_->Bind();
  EXPECT_EQ(DifferentPixels(Render("terrain_renderer_back.png"), here), 0);
}

}  // namespace
}  // namespace nesoria
