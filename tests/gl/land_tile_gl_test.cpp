// A land tile's textures against a real OpenGL context: they upload when first used, and the
// tile releases their handles when it goes, leaving the library entries in place.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/material_library.h"
#include "platform/render_context.h"
#include "random_landscape/fractal_hds.h"
#include "terrain/terrain_renderer.h"
#include "tests/gl/gl_fixture.h"

namespace nesoria {
namespace {

class LandTileGLTest : public GLFixture {};

TEST_F(LandTileGLTest, DestroyingATileReleasesItsTextureHandlesByName) {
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
  LibMaterial* first = library.LibMaterialByName("Land_n1p2_00");
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->TextureHandle(), 0u);

  tile.reset();
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before);
  EXPECT_EQ(first->TextureHandle(), 0u);
  EXPECT_EQ(library.Count(), 16);  // the entries stay, ready to upload again
  EXPECT_TRUE(first->HasTexture());
}

}  // namespace
}  // namespace nesoria
