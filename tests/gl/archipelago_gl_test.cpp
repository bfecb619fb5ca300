// A small archipelago drawn on a real context with both seas, from a camera high above
// looking straight down, so that land tiles and open sea fall on known parts of the image.
// The images are kept as archipelago_*.png in the build tree's test-artefacts folder.
#include "random_landscape/nesoria_landscape.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/material_library.h"
#include "platform/gl/render_target.h"
#include "platform/image/image_file.h"
#include "platform/scene/scene_buffer.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_state_probe.h"
#include "tests/support/artefacts.h"
#include "tests/support/program_islands.h"
#include "tests/support/program_scene.h"

namespace nesoria {
namespace {

constexpr int cSize = 256;

class ArchipelagoGLTest : public OffscreenGLFixture, public ProgramScene {
protected:
  ArchipelagoGLTest() : OffscreenGLFixture(cSize, cSize) {}

  void SetUp() override {
    OffscreenGLFixture::SetUp();
    if (HasFatalFailure()) return;
    camera.SetDepthOfView(4000);
    renderer.SetQualityDistance(1000);
    renderer.SetMaterialLibrary(&library_);
    library_.AddTextureMaterial("Sea", WaterImage()).SetBlending(BlendingMode::bmTransparency);
    land_.SetTerrainRenderer(&renderer);
    ConfigureProgramIslands(land_);
    land_.SetIslandDensity(1.0f);
    land_.SetGenerationRadius(0);
    land_.SetSeaMaterialName("Sea");
    land_.SetErosionByLife({true, 2.0f});
    land_.SetCamera(&camera);
    buffer_.SetBackgroundColor({166 / 255.0f, 202 / 255.0f, 240 / 255.0f, 1});
    // One island, in land tile (0, 0): terrain x 0..127 lies at frame X 0..-127.
    land_.Initialize(-64, 64);
    // Straight down from high above the island's centre, north (terrain +y) up the image.
    camera.SetPosition({-64, 220, 64});
    camera.SetUp({0, 0, 1});
    camera.SetDirection({0, -1, 0});
  }
  void TearDown() override {
    SetMultitextureAllowed(true);
    scene.DestroyHandles();
    library_.DestroyHandles();
    OffscreenGLFixture::TearDown();
  }

  Bitmap24 Render(const std::string& artefact) {
    buffer_.Render(scene, camera, cSize, cSize);
    buffer_.Render(scene, camera, cSize, cSize);
    Bitmap24 image = target_->ReadPixels();
    SavePng(ArtefactPath(artefact), image);
    return image;
  }

  MaterialLibrary library_;
  NesoriaLandscape land_;
  SceneBuffer buffer_;
};

bool Greenish(Color32 c) { return GetGValue(c) > GetRValue(c) + 30 && GetGValue(c) > GetBValue(c); }
bool Bluish(Color32 c) { return GetBValue(c) > GetRValue(c) + 30 && GetBValue(c) > GetGValue(c); }

TEST_F(ArchipelagoGLTest, IslandInItsTileAndSeaAroundWithBothSeas) {
  for (bool dynamic : {false, true}) {
    SCOPED_TRACE(dynamic ? "animated sea" : "static sea");
    land_.SetSeaDynamic(dynamic);
    const Bitmap24 image = Render(dynamic ? "archipelago_dynamic.png" : "archipelago_static.png");
    // The middle of the island's tile shows land (the default painter's green)...
    int green = 0;
    for (int y = cSize / 2 - 8; y < cSize / 2 + 8; ++y)
      for (int x = cSize / 2 - 8; x < cSize / 2 + 8; ++x)
        green += Greenish(image.Pixel(x, y));
    EXPECT_GT(green, 128);
    // ...and the image's corners lie over the neighbouring tiles, which have no land tile
    // in this test: open sea.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{cSize - 3, 2}, std::pair{2, cSize - 3},
                        std::pair{cSize - 3, cSize - 3}})
      EXPECT_TRUE(Bluish(image.Pixel(x, y))) << x << "," << y;
  }
}

// Whatever shares the context (the program's overlay, the next frame) finds the state as it
// left it: a frame of terrain and sea puts back everything it changes, with or without the
// detail texture unit, and so does the sea's pass inside it on its own.
TEST_F(ArchipelagoGLTest, AFrameOfTerrainAndSeaLeavesTheStateAsItFoundIt) {
  buffer_.SetFogEnable(true);  // eye-radial, as the program draws
  for (bool multitexture : {true, false})
    for (bool dynamic : {false, true}) {
      SCOPED_TRACE(std::string(multitexture ? "two texture units, " : "one texture unit, ") +
                   (dynamic ? "animated sea" : "static sea"));
      SetMultitextureAllowed(multitexture);
      land_.SetSeaDynamic(dynamic);
      std::string changedBySea = "(the sea was not drawn)";
      renderer.SetOnHeightDataPostRender(
          [&, sea = renderer.OnHeightDataPostRender()](RenderContextInfo& rci,
                                                       const std::vector<HeightData*>& tiles) {
            const GLStateProbe beforeSea = GLStateProbe::Read();
            sea(rci, tiles);
            changedBySea = beforeSea.DifferencesTo(GLStateProbe::Read());
          });
      const UnusualStateScope unusual;
      const GLStateProbe before = GLStateProbe::Read();
      buffer_.Render(scene, camera, cSize, cSize);
      EXPECT_GT(renderer.LastTriangleCount(), 0);
      const std::string changed = before.DifferencesTo(GLStateProbe::Read());
      EXPECT_TRUE(changed.empty()) << "changed by the frame:\n" << changed;
      EXPECT_TRUE(changedBySea.empty()) << "changed by the sea:\n" << changedBySea;
      // The wireframe's lines drawn over the frame (W in the program) likewise.
      buffer_.RenderWireframe(scene, camera, cSize, cSize);
      const std::string changedByLines = before.DifferencesTo(GLStateProbe::Read());
      EXPECT_TRUE(changedByLines.empty()) << "changed by the wireframe:\n" << changedByLines;
      EXPECT_EQ(TakeGLErrors(), "");
    }
}

}  // namespace
}  // namespace nesoria
