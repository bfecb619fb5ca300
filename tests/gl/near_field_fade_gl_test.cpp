// The near field's fade into the far field on a real context: level ground drawn through the
// scene as the program sets it up (level, so that no ground lies behind other ground: where it
// did, the faded front would show the back through it), once as OpenGL draws it and once
// fading out over the sky, compared pixel by pixel against the eye depth read back from the
// depth buffer. The images are kept as
// near_field_fade_*.png in the build tree's test-artefacts folder.
#include "random_landscape/near_field_fade.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/render_target.h"
#include "tests/gl/block_terrain_fixture.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_state_probe.h"
#include "tests/support/flat_source.h"
#include "tests/support/hill_source.h"

namespace nesoria {
namespace {

constexpr int cWidth = 320, cHeight = 240;
constexpr float cDepthOfView = 1344;

// Warm ochre blocks with a grid, so that the terrain differs from the sky in every channel.
Bitmap24 BlockTexture() {
  Bitmap24 b(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      b.SetPixel(x, y, (x % 8 == 0 || y % 8 == 0) ? RGB(120, 90, 30) : RGB(220, 150, 60));
  return b;
}

// Level ground with a material by 64-sample block, as HillSource names them: the fade must
// survive each switch of material.
class FlatBlocks : public FlatSource {
public:
  void StartPreparingData(HeightData* hd) override {
    FlatSource::StartPreparingData(hd);
    hd->SetMaterialName(HillSource::MaterialFor(hd->XLeft(), hd->YTop()));
  }
  ~FlatBlocks() override { StopThread(); }
};

class NearFieldFadeGLTest : public BlockTerrainGLTest<FlatBlocks> {
protected:
  NearFieldFadeGLTest() : BlockTerrainGLTest(cWidth, cHeight) {}

  void SetUp() override {
    OffscreenGLFixture::SetUp();
    if (HasFatalFailure()) return;
    camera.SetDepthOfView(cDepthOfView);
    camera.SetPosition({-96, 10, 40});
    camera.SetDirection(Normalize(Vector3f{0, -0.15f, 1}));
    renderer.SetQualityDistance(300);
    SetUpBlocks([](int, int) { return BlockTexture(); });
  }

  // The eye depth of every pixel's nearest surface (world units), from the depth buffer; a
  // pixel nothing was drawn at has the far plane's.
  std::vector<float> EyeDepths() const {
    std::vector<float> z(size_t(cWidth) * cHeight);
    glReadPixels(0, 0, cWidth, cHeight, GL_DEPTH_COMPONENT, GL_FLOAT, z.data());
    const double n = camera.NearPlane(), f = camera.DepthOfView();
    for (float& d : z) {
      const double ndc = 2.0 * d - 1;
      d = float(2 * f * n / (f + n - ndc * (f - n)));
    }
    return z;
  }
};

// The channel a fragment of alpha `a` blends to over the sky's.
int Blended(int terrain, int sky, float a) { return int(std::lround(terrain * a + sky * (1 - a))); }

TEST_F(NearFieldFadeGLTest, TheTerrainFadesIntoWhatIsBehindByEyeDepthAndTheSeaFloorIsLeftOut) {
  const Bitmap24 plain = Render("near_field_fade_plain.png");
  const std::vector<float> depth = EyeDepths();
  auto fade = std::make_shared<NearFieldFade>();
  renderer.SetDrawTarget(fade);
  constexpr float cFrom = 500, cTo = 900;
  fade->SetBand(cFrom, cTo);
  // A texel of the fade spans 1/256 of its end: its alpha may be that much off the exact one.
  const float slack = cTo / 256 / (cTo - cFrom) + 2.0f / 255;
  struct Case {
    const char* name;
    float seaFloorBelow;  // the ground above the floor, or below it
  };
  for (const Case& c : {Case{"land", -1}, Case{"floor", 1}}) {
    SCOPED_TRACE(c.name);
    fade->SetSeaFloorBelow([&c] { return c.seaFloorBelow; });
    const Bitmap24 faded = Render(std::string("near_field_fade_") + c.name + ".png");
    int before = 0, within = 0, beyond = 0, wrong = 0;
    for (int y = 0; y < cHeight; ++y)
      for (int x = 0; x < cWidth; ++x) {
        const float d = depth[size_t(y) * cWidth + x];
        if (d > cDepthOfView * 0.999f) continue;  // sky
        const bool floor = c.seaFloorBelow > 0;
        // The sea floor is drawn whole before the fade and not at all within it.
        const float fade = NearFieldFadeAlpha(d, cFrom, cTo);
        const float a = floor ? (fade >= 1 ? 1 : 0) : fade;
        const float lowest = std::max(0.0f, a - slack), highest = std::min(1.0f, a + slack);
        if (fade >= 1)
          ++before;
        else if (fade > 0)
          ++within;
        else
          ++beyond;
        // Bitmap rows run top down, the depth buffer's bottom up.
        const Color32 p = plain.Pixel(x, cHeight - 1 - y), f = faded.Pixel(x, cHeight - 1 - y);
        const int sky[3] = {166, 202, 240};
        const int terrain[3] = {GetRValue(p), GetGValue(p), GetBValue(p)};
        const int got[3] = {GetRValue(f), GetGValue(f), GetBValue(f)};
        for (int k = 0; k < 3; ++k) {
          const int lo = std::min(Blended(terrain[k], sky[k], lowest),
                                  Blended(terrain[k], sky[k], highest)) -
                         1,
                    hi = std::max(Blended(terrain[k], sky[k], lowest),
                                  Blended(terrain[k], sky[k], highest)) +
                         1;
          if (got[k] < lo || got[k] > hi) {
            if (++wrong <= 5)
              ADD_FAILURE() << "pixel (" << x << ", " << y << ") at depth " << d << ": channel "
                            << k << " is " << got[k] << ", expected " << lo << " to " << hi;
            break;
          }
        }
      }
    EXPECT_EQ(wrong, 0);
    // The view holds all three stretches.
    EXPECT_GT(before, cWidth * cHeight / 20);
    EXPECT_GT(within, cWidth * cHeight / 20);
    EXPECT_GT(beyond, cWidth * cHeight / 50);
  }
}

TEST_F(NearFieldFadeGLTest, AFrameLeavesTheStateAsItFoundItAndNoBandDrawsAsOpenGLDoes) {
  const Bitmap24 plain = Render("near_field_fade_reference.png");
  auto fade = std::make_shared<NearFieldFade>();
  renderer.SetDrawTarget(fade);
  fade->SetBand(cDepthOfView * 2, cDepthOfView * 3);  // fading only beyond the view
  const GLStateProbe before = GLStateProbe::Read();
  const Bitmap24 beyondView = Render("near_field_fade_beyond.png");
  const GLStateProbe after = GLStateProbe::Read();
  EXPECT_EQ(before.DifferencesTo(after), "");
  ActiveTexture(GL_TEXTURE1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  ActiveTexture(GL_TEXTURE0);
  fade->SetBand(0, 0);
  const Bitmap24 noBand = Render("near_field_fade_none.png");
  for (const Bitmap24* image : {&beyondView, &noBand}) {
    int differ = 0;
    for (int y = 0; y < cHeight; ++y)
      for (int x = 0; x < cWidth; ++x)
        differ += image->Pixel(x, y) != plain.Pixel(x, y);
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
}  // namespace nesoria
