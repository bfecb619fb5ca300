// The program's scene over a height source whose tiles name a material for each 64-sample
// block (HillSource::MaterialFor), drawn over a light-blue sky into an off-screen target: each
// picture is drawn twice (the second a warm frame) and kept as a PNG among the test artefacts.
// For tests of the terrain's drawing; the camera is each test's.
#pragma once

#include <functional>
#include <string>

#include "platform/gl/material_library.h"
#include "platform/image/bitmap.h"
#include "platform/image/image_file.h"
#include "platform/scene/scene_buffer.h"
#include "tests/gl/gl_fixture.h"
#include "tests/support/artefacts.h"
#include "tests/support/hill_source.h"
#include "tests/support/program_scene.h"

namespace nesoria {

inline const Vector4f cBlockTerrainSky{166 / 255.0f, 202 / 255.0f, 240 / 255.0f, 1};

template <class Source>
class BlockTerrainGLTest : public OffscreenGLFixture, public ProgramScene {
protected:
  BlockTerrainGLTest(int width, int height) : OffscreenGLFixture(width, height) {}

  // A material for every block within reach of the view, textured `texture(i, j)` for block
  // (i, j); the library and the source given to the renderer, the sky behind.
  void SetUpBlocks(const std::function<Bitmap24(int i, int j)>& texture) {
    for (int j = -2; j < 30; ++j)
      for (int i = -2; i < 30; ++i)
        library_.AddTextureMaterial(HillSource::MaterialFor(i * 64, j * 64), texture(i, j))
            .SetFrontEmission({1, 1, 1, 1});
    renderer.SetMaterialLibrary(&library_);
    renderer.SetHeightDataSource(&source_);
    buffer_.SetBackgroundColor(cBlockTerrainSky);
  }
  void TearDown() override {
    renderer.SetDrawTarget(nullptr);
    renderer.SetHeightDataSource(nullptr);
    scene.DestroyHandles();
    library_.DestroyHandles();
    SetCompiledVertexArraysAllowed(true);
    SetMultitextureAllowed(true);
    OffscreenGLFixture::TearDown();
  }

  Bitmap24 Render(const std::string& artefact) {
    buffer_.Render(scene, camera, width_, height_);
    buffer_.Render(scene, camera, width_, height_);  // a second, warm frame
    Bitmap24 image = target_->ReadPixels();
    SavePng(ArtefactPath(artefact), image);
    return image;
  }

  MaterialLibrary library_;
  Source source_;
  SceneBuffer buffer_;
};

}  // namespace nesoria
