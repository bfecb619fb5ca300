// Tests of materials drawn: textures, emission, blending, passes, wrap, filters, UnApply.
#include "platform/gl/material_library.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/gl/render_target.h"
#include "platform/image/image_file.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_buffer.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/test_quad.h"
#include "tests/support/artefacts.h"
#include "tests/support/bitmaps.h"

namespace nesoria {
namespace {

constexpr int cSize = 128;

// Four quadrants: red top left, green top right, blue bottom left, white bottom right.
Bitmap24 QuadrantImage() {
  Bitmap24 b(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      b.SetPixel(x, y,
                 y < 32 ? (x < 32 ? RGB(255, 0, 0) : RGB(0, 255, 0))
                        : (x < 32 ? RGB(0, 0, 255) : RGB(255, 255, 255)));
  return b;
}

// A camera at the origin looking down -Z (screen right is +X, up is +Y) and a square 10 units
// ahead that fills the view, drawn into a 128 x 128 off-screen target.
class MaterialRenderTest : public GLFixture {
protected:
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    target_ = std::make_unique<RenderTarget>(cSize, cSize);
    camera_.SetDirection({0, 0, -1});
    quad_.SetPosition({0, 0, -10});
    quad_.halfSize = 8;
    buffer_.SetBackgroundColor({0, 0, 1, 1});
  }
  void TearDown() override {
    library_.DestroyHandles();
    quad_.DestroyHandle();
    if (target_) target_->Unbind();
    target_.reset();
    GLFixture::TearDown();
  }

  Bitmap24 Render() {
    target_->Bind();
    buffer_.Render(scene_, camera_, cSize, cSize);
    return target_->ReadPixels();
  }

  // Draws the quad with the library material `name` instead of its own; pass number
  // `failingPass` (from 1; 0: none) throws instead of drawing.
  void DrawWithLibraryMaterial(const std::string& name, int failingPass = 0) {
    quad_.draw = [this, name, failingPass](RenderContextInfo& rci) {
      ScopedLibraryMaterial material(&library_, name, rci);
      do {
        if (++libraryPasses_ == failingPass) throw std::runtime_error("drawing failed");
        DrawSquare(quad_.halfSize, quad_.repeat);
      } while (material.NextPass());
    };
  }

  // A white texture at half-transparent red emission, drawn in three passes over black.
  LibMaterial& AddGlowOnBlack() {
    buffer_.SetBackgroundColor({0, 0, 0, 1});
    LibMaterial& m = library_.AddTextureMaterial("Glow", Filled(4, 4, RGB(255, 255, 255)));
    m.SetFrontEmission({1, 0, 0, 0.5f});
    m.SetBlending(BlendingMode::bmTransparency);
    m.SetPassCount(3);
    return m;
  }

  std::unique_ptr<RenderTarget> target_;
  Scene scene_;
  Camera camera_{&scene_.Root()};
  TestQuad quad_{&scene_.Root()};
  SceneBuffer buffer_;
  MaterialLibrary library_;
  int libraryPasses_ = 0;
};

TEST_F(MaterialRenderTest, TextureShowsUprightAndModulatedByTheEmission) {
  library_.AddTextureMaterial("Quadrants", QuadrantImage()).SetFrontEmission({1, 1, 1, 1});
  DrawWithLibraryMaterial("Quadrants");
  const Bitmap24 image = Render();
  SavePng(ArtefactPath("material_quadrants.png"), image);  // artefact for people to look at
  EXPECT_TRUE(ColourNear(image.Pixel(32, 32), 255, 0, 0)) << "top left";
  EXPECT_TRUE(ColourNear(image.Pixel(96, 32), 0, 255, 0)) << "top right";
  EXPECT_TRUE(ColourNear(image.Pixel(32, 96), 0, 0, 255)) << "bottom left";
  EXPECT_TRUE(ColourNear(image.Pixel(96, 96), 255, 255, 255)) << "bottom right";

  library_.LibMaterialByName("Quadrants")->SetFrontEmission({1, 0.5f, 0, 1});
  EXPECT_TRUE(ColourNear(Render().Pixel(96, 96), 255, 128, 0)) << "white texel times emission";
}

TEST_F(MaterialRenderTest, OwnMaterialWithoutTextureDrawsItsEmission) {
  quad_.OwnMaterial().SetFrontEmission({0, 1, 0, 1});
  EXPECT_TRUE(ColourNear(Render().Pixel(64, 64), 0, 255, 0));
  EXPECT_EQ(quad_.builds, 1);
}

TEST_F(MaterialRenderTest, TransparencyBlendsByTheEmissionAlpha) {
  quad_.OwnMaterial().SetFrontEmission({1, 0, 0, 0.5f});
  quad_.OwnMaterial().SetBlending(BlendingMode::bmTransparency);
  EXPECT_TRUE(ColourNear(Render().Pixel(64, 64), 128, 0, 128));  // half red over blue
}

TEST_F(MaterialRenderTest, EveryPassRedrawsWithTheMaterialApplied) {
  AddGlowOnBlack();
  DrawWithLibraryMaterial("Glow");
  const Bitmap24 image = Render();
  EXPECT_EQ(libraryPasses_, 3);
  // Half red over black three times: 1/2 + 1/4 + 1/8 of full red.
  EXPECT_TRUE(ColourNear(image.Pixel(64, 64), 223, 0, 0));
  EXPECT_EQ(library_.CurrentMaterial(), nullptr);
}

// A drawing that throws between a material's passes takes it off: the library is free, and
// the next frame draws every pass again.
TEST_F(MaterialRenderTest, AThrowInTheSecondPassLeavesTheNextFrameDrawingEveryPass) {
  LibMaterial& m = AddGlowOnBlack();
  DrawWithLibraryMaterial("Glow", 2);
  EXPECT_THROW(Render(), std::runtime_error);
  EXPECT_EQ(library_.CurrentMaterial(), nullptr);
  EXPECT_FALSE(m.IsApplied());
  EXPECT_EQ(m.CurrentPass(), 0);
  EXPECT_FALSE(quad_.OwnMaterial().IsApplied());

  DrawWithLibraryMaterial("Glow");
  libraryPasses_ = 0;
  EXPECT_TRUE(ColourNear(Render().Pixel(64, 64), 223, 0, 0));
  EXPECT_EQ(libraryPasses_, 3);
}

TEST_F(MaterialRenderTest, UnknownLibraryMaterialLeavesTheOwnMaterialInPlace) {
  quad_.OwnMaterial().SetFrontEmission({1, 1, 0, 1});
  DrawWithLibraryMaterial("NoSuchMaterial");
  EXPECT_TRUE(ColourNear(Render().Pixel(64, 64), 255, 255, 0));
  EXPECT_EQ(libraryPasses_, 1);
}

TEST_F(MaterialRenderTest, WrapModeDecidesWhetherTheTextureRepeats) {
  // Black left half, white right half, drawn with texture coordinates 0..2: the sample at
  // s = 1.25 is black when the texture repeats and the white edge when it is clamped.
  Bitmap24 image = Filled(64, 64, RGB(0, 0, 0));
  for (int y = 0; y < 64; ++y)
    for (int x = 32; x < 64; ++x)
      image.SetPixel(x, y, RGB(255, 255, 255));
  Material& m = quad_.OwnMaterial();
  m.SetTextureImage(image);
  m.SetFrontEmission({1, 1, 1, 1});
  quad_.repeat = 2;
  // s = 1.25 lies at x = 2 on the square, 10 units ahead; the view is 2 tan 30 degrees wide.
  const int x = int(cSize * (0.5f + 0.5f * 2 / (10 * 0.57735f)));
  EXPECT_TRUE(ColourNear(Render().Pixel(x, 64), 0, 0, 0)) << "repeated";
  m.SetWrap(TextureWrap::twNone);  // after the upload: must still take effect
  EXPECT_TRUE(ColourNear(Render().Pixel(x, 64), 255, 255, 255)) << "clamped";
}

// What OpenGL samples with is the filter chosen, at the upload and after it; by default
// bilinear within the nearest mipmap level. A checkerboard of single texels drawn four
// times smaller shows it: grey from a mipmap, black or white from the image itself.
TEST_F(MaterialRenderTest, TexturesAreMinifiedWithTheFilterChosen) {
  Bitmap24 checker(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      checker.SetPixel(x, y, (x + y) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
  Material& m = quad_.OwnMaterial();
  m.SetTextureImage(checker);
  m.SetFrontEmission({1, 1, 1, 1});
  quad_.repeat = 8;  // 512 texels over the view's 128 pixels
  const auto minFilter = [&] {
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, m.TextureHandle());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    return filter;
  };
  const auto grey = [](Color32 c) { return GetRValue(c) > 60 && GetRValue(c) < 195; };

  EXPECT_EQ(m.MinFilter(), TextureMinFilter::tmfLinearMipmapNearest);
  Bitmap24 image = Render();
  EXPECT_EQ(minFilter(), GL_LINEAR_MIPMAP_NEAREST) << "at the upload";
  EXPECT_TRUE(grey(image.Pixel(64, 64)));

  enum Look { kGrey, kBlackOrWhite, kEither };  // bilinear from the image may give either
  struct Case {
    TextureMinFilter filter;
    GLint gl;
    Look look;
  };
  const Case cases[] = {
      {TextureMinFilter::tmfNearest, GL_NEAREST, kBlackOrWhite},
      {TextureMinFilter::tmfLinear, GL_LINEAR, kEither},
      {TextureMinFilter::tmfNearestMipmapNearest, GL_NEAREST_MIPMAP_NEAREST, kGrey},
      {TextureMinFilter::tmfLinearMipmapNearest, GL_LINEAR_MIPMAP_NEAREST, kGrey},
      {TextureMinFilter::tmfNearestMipmapLinear, GL_NEAREST_MIPMAP_LINEAR, kGrey},
      {TextureMinFilter::tmfLinearMipmapLinear, GL_LINEAR_MIPMAP_LINEAR, kGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.filter));
    m.SetMinFilter(c.filter);  // after the upload: must still take effect
    image = Render();
    EXPECT_EQ(minFilter(), c.gl);
    const Color32 centre = image.Pixel(64, 64);
    if (c.look != kEither) {
      EXPECT_EQ(grey(centre), c.look == kGrey) << "red " << int(GetRValue(centre));
    }
  }
  EXPECT_THROW(m.SetMinFilter(TextureMinFilter(6)), std::invalid_argument);
  EXPECT_EQ(m.MinFilter(), TextureMinFilter::tmfLinearMipmapLinear);
}

TEST_F(MaterialRenderTest, TexturesUploadOnFirstUseAndAgainAfterDestroyHandles) {
  const int before = MaterialLibrary::LiveTextureCount();
  LibMaterial& m = library_.AddTextureMaterial("T", QuadrantImage());
  m.SetFrontEmission({1, 1, 1, 1});
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before);
  DrawWithLibraryMaterial("T");
  Render();
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before + 1);
  EXPECT_NE(m.TextureHandle(), 0u);

  library_.DestroyHandles();
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before);
  EXPECT_EQ(m.TextureHandle(), 0u);

  const Bitmap24 image = Render();
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before + 1);
  EXPECT_TRUE(ColourNear(image.Pixel(32, 32), 255, 0, 0)) << "re-uploaded from the kept image";

  // Replacing and removing free the texture of the material that goes.
  library_.AddTextureMaterial("T", QuadrantImage());
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before);
  Render();
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before + 1);
  EXPECT_TRUE(library_.RemoveMaterial("T"));
  EXPECT_EQ(MaterialLibrary::LiveTextureCount(), before);
}

// Saved and restored by Apply / UnApply.
struct MaterialState {
  GLint activeTexture;
  GLfloat colour[4];
  GLboolean texture2D;
  GLint boundTexture;
  GLint envMode;
  GLboolean blend;
  GLint blendSrc, blendDst;

  static MaterialState Read() {
    MaterialState s;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    ActiveTexture(GL_TEXTURE0);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    s.texture2D = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
    s.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    ActiveTexture(GLenum(s.activeTexture));
    return s;
  }
  bool operator==(const MaterialState& o) const {
    for (int i = 0; i < 4; ++i)
      if (colour[i] != o.colour[i]) return false;
    return activeTexture == o.activeTexture && texture2D == o.texture2D &&
           boundTexture == o.boundTexture && envMode == o.envMode && blend == o.blend &&
           blendSrc == o.blendSrc && blendDst == o.blendDst;
  }
};

TEST_F(MaterialRenderTest, UnApplyRestoresExactlyWhatApplyChanged) {
  struct Case {
    const char* what;
    bool textured;
    BlendingMode blending;
  };
  const Case cases[] = {
      {"textured opaque", true, BlendingMode::bmOpaque},
      {"textured transparent", true, BlendingMode::bmTransparency},
      {"plain opaque", false, BlendingMode::bmOpaque},
      {"plain transparent", false, BlendingMode::bmTransparency},
  };
  // A state unlike anything a material sets, with unit 1 active.
  GLuint other = 0;
  glGenTextures(1, &other);
  ActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, other);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor4f(0.25f, 0.5f, 0.75f, 0.125f);
  ActiveTexture(GL_TEXTURE1);
  const MaterialState before = MaterialState::Read();

  RenderContextInfo rci;
  for (const Case& c : cases) {
    Material m;
    m.SetFrontEmission({1, 0, 0, 1});
    m.SetBlending(c.blending);
    if (c.textured) m.SetTextureImage(Filled(2, 2, RGB(9, 9, 9)));
    m.Apply(rci);
    const MaterialState applied = MaterialState::Read();
    EXPECT_EQ(applied.activeTexture, GL_TEXTURE1) << c.what << ": active unit moved";
    EXPECT_EQ(applied.colour[0], 1) << c.what;
    EXPECT_EQ(bool(applied.texture2D), c.textured) << c.what;
    if (c.textured) {
      EXPECT_EQ(GLuint(applied.boundTexture), m.TextureHandle()) << c.what;
      EXPECT_EQ(applied.envMode, GL_MODULATE) << c.what;
    }
    EXPECT_EQ(bool(applied.blend), c.blending == BlendingMode::bmTransparency) << c.what;
    EXPECT_FALSE(m.UnApply(rci)) << c.what;
    EXPECT_TRUE(MaterialState::Read() == before) << c.what << ": state not restored";
    m.DestroyHandles();
  }
  ActiveTexture(GL_TEXTURE0);
  glDeleteTextures(1, &other);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

}  // namespace
}  // namespace nesoria
