// A land tile's textures against a real OpenGL context: they upload when first used, and the
// tile takes them with it when it goes, textures and library entries alike.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/gl/material_library.h"
#include "platform/scene/render_context.h"
#include "random_landscape/fractal_hds.h"
#include "terrain/terrain_renderer.h"
#include "tests/gl/gl_fixture.h"

namespace nesoria {
namespace {

class LandTileGLTest : public GLFixture {};

TEST_F(LandTileGLTest, DestroyingATileRemovesItsMaterialsAndTextures) {
  MaterialLibrary library;
  TerrainRenderer renderer;
  renderer.SetMaterialLibrary(&library);
  RenderContextInfo rci;
  const int before = MaterialLibrary::LiveTextureCount();

  auto tile = std::make_unique<FractalHDS>(nullptr, AsSlave);
  tile->SetName("Land_n1p2_");
  tile->SetTerrainRenderer(&renderer);
  tile->SetDepth(7);  // 4 x 4 textures of renderer tile size 32
  PrimerIsland(-10, 10, tile->HeightMap());
  tile->BuildHeightField();
  tile->BuildNormals();
  tile->BuildLightMap();
  tile->BuildTexture();
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(library.ApplyMaterial(tile->TileMaterialName(i, j), rci));
      while (library.UnApplyMaterial(rci)) {
      }
    }
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before + 16);
  library.AddTextureMaterial("Sea", Bitmap24(4, 4));  // not the tile's: it stays

  tile.reset();
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before);
  EXPECT_EQ(library.Count(), 1);
  EXPECT_EQ(library.LibMaterialByName("Land_n1p2_00"), nullptr);
  EXPECT_NE(library.LibMaterialByName("Sea"), nullptr);
}

}  // namespace
}  // namespace nesoria
