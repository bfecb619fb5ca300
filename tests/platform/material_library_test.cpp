// Tests of the material library without an OpenGL context.
#include "platform/gl/material_library.h"

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/assertion.h"
#include "platform/gl/gl.h"
#include "platform/image/jpeg.h"
#include "platform/scene/render_context.h"
#include "tests/support/bitmaps.h"

// These tests run without any OpenGL context: everything but Apply must work without one, and
// Apply must refuse rather than call into OpenGL.

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// Each test starts with a new, empty library. If a context were current, the fatal check in SetUp
// would skip the test body. TearDown runs before the members are destroyed, so the texture count
// is taken while the library still holds its materials.
class MaterialLibraryTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(HasCurrentGLContext()); }
  void TearDown() override {
    // Nothing here may have made an OpenGL texture.
    EXPECT_EQ(MaterialLibrary::LiveTextureCount(), 0);
  }

  MaterialLibrary library_;
  RenderContextInfo rci_;
};

// Adding a material keeps only its image; the handle stays 0 because no texture has been created.
// Pixel (3, 1) is the last one of the 4 by 2 image.
TEST_F(MaterialLibraryTest, AddedMaterialIsFoundByNameWithItsImageButNoTextureYet) {
  library_.AddTextureMaterial("Sea", Filled(4, 2, RGB(0, 0, 255)));
  EXPECT_EQ(library_.Count(), 1);
  const LibMaterial* sea = library_.LibMaterialByName("Sea");
  ASSERT_NE(sea, nullptr);
  EXPECT_EQ(sea->Name(), "Sea");
  EXPECT_TRUE(sea->HasTexture());
  EXPECT_EQ(sea->TextureImage().Width(), 4);
  EXPECT_EQ(sea->TextureImage().Pixel(3, 1), RGB(0, 0, 255));
  EXPECT_EQ(sea->TextureHandle(), 0u);
  EXPECT_EQ(sea->PassCount(), 1);
  EXPECT_EQ(library_.LibMaterialByName("sea"), nullptr);  // names are case-sensitive
  EXPECT_EQ(library_.LibMaterialByName("Land"), nullptr);
}

TEST_F(MaterialLibraryTest, AddingAnExistingNameReplacesTheMaterial) {
  library_.AddTextureMaterial("T", Filled(2, 2, RGB(255, 0, 0)));
  library_.AddTextureMaterial("T", Filled(8, 8, RGB(0, 255, 0)));
  EXPECT_EQ(library_.Count(), 1);
  // Pixel (7, 7) exists only in the second image, which shows that the image was replaced along
  // with its size.
  EXPECT_EQ(library_.LibMaterialByName("T")->TextureImage().Pixel(7, 7), RGB(0, 255, 0));
}

TEST_F(MaterialLibraryTest, RemoveDropsTheEntry) {
  library_.AddTextureMaterial("A", Filled(1, 1, 0));
  library_.AddTextureMaterial("B", Filled(1, 1, 0));
  EXPECT_TRUE(library_.RemoveMaterial("A"));
  // Removing a name that is no longer there returns false and leaves the other entry alone.
  EXPECT_FALSE(library_.RemoveMaterial("A"));
  EXPECT_EQ(library_.Count(), 1);
  EXPECT_EQ(library_.LibMaterialByName("A"), nullptr);
  EXPECT_NE(library_.LibMaterialByName("B"), nullptr);
  library_.DestroyHandles();  // nothing uploaded: must not need a context
}

TEST_F(MaterialLibraryTest, JpegFileIsDecodedWhenAdded) {
  const fs::path file = fs::temp_directory_path() / "nesoria_material_library_test.jpg";
  SaveJpegFile(file.string(), Filled(16, 8, RGB(200, 200, 200)));
  library_.AddTextureMaterial("DefaultTexture", file.string());
  fs::remove(file);  // the library holds the decoded image, not the file
  const LibMaterial* m = library_.LibMaterialByName("DefaultTexture");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->TextureImage().Width(), 16);
  EXPECT_EQ(m->TextureImage().Height(), 8);
}

// A failed load must leave the existing entry of the same name intact, so the old material may not
// be dropped before the new file has been read successfully.
TEST_F(MaterialLibraryTest, MissingFileIsAnImageErrorNamingItAndChangesNothing) {
  library_.AddTextureMaterial("Sea", Filled(2, 2, RGB(1, 2, 3)));
  const std::string missing = "no_such_dir/Sea.jpg";
  try {
    library_.AddTextureMaterial("Sea", missing);
    FAIL() << "no error for a missing file";
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  ASSERT_NE(library_.LibMaterialByName("Sea"), nullptr);
  EXPECT_EQ(library_.LibMaterialByName("Sea")->TextureImage().Pixel(0, 0), RGB(1, 2, 3));
}

TEST_F(MaterialLibraryTest, BadArgumentsAreRejected) {
  EXPECT_THROW(library_.AddTextureMaterial("", Filled(1, 1, 0)), std::invalid_argument);
  EXPECT_THROW(library_.AddTextureMaterial("Empty", Bitmap24()), std::invalid_argument);
  // Neither rejected call may leave a half-made entry behind.
  EXPECT_EQ(library_.Count(), 0);
  LibMaterial& m = library_.AddTextureMaterial("M", Filled(1, 1, 0));
  EXPECT_THROW(m.SetPassCount(0), std::invalid_argument);
  // The refused pass count leaves the previous value in place.
  EXPECT_EQ(m.PassCount(), 1);
}

// An absent name gives false even without a context, whereas a known name reaches the context
// check and throws. The failed apply must not leave a current material, and so UnApplyMaterial has
// nothing to undo and returns false.
TEST_F(MaterialLibraryTest, ApplyingWithoutAContextRefusesInsteadOfCallingOpenGL) {
  library_.AddTextureMaterial("M", Filled(1, 1, 0));
  EXPECT_FALSE(library_.ApplyMaterial("absent", rci_));
  EXPECT_THROW(library_.ApplyMaterial("M", rci_), AssertionFailure);
  EXPECT_EQ(library_.CurrentMaterial(), nullptr);
  EXPECT_FALSE(library_.UnApplyMaterial(rci_));
}

TEST(Material, UnApplyWithoutApplyIsRefused) {
  Material m;
  RenderContextInfo rci;
  EXPECT_THROW(m.UnApply(rci), AssertionFailure);
  // Only the fourth component is not a number, so a check of just the first three would miss it.
  EXPECT_THROW(m.SetFrontEmission({0, 0, 0, std::numeric_limits<float>::quiet_NaN()}),
               std::invalid_argument);
}

}  // namespace
}  // namespace nesoria
