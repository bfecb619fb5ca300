// Tests of the land-cover painter: cover by height and slope, images repeated, bad images.
#include "archipelago/land_cover_painter.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "random_landscape/base_random_hds.h"
#include "random_landscape/random_generator.h"

namespace nesoria {
namespace {

// The smallest concrete landscape: the painter only reads its sea level.
class Sender : public BaseRandomHDS {
public:
  void SetTerrainRenderer(nesoria::TerrainRenderer* r) override { terrainRenderer_ = r; }
  void SetCyclic(bool v) override { cyclic_ = v; }
};

// Generator states that make a chosen draw come out: the generator steps s -> s * a + 1, so
// the state before a step is (after - 1) * a^-1 (mod 2^32).
uint32_t InverseMultiplier() {
  const uint32_t a = 134775813u;
  uint32_t inv = a;  // Newton's iteration doubles the correct low bits each round
  for (int i = 0; i < 5; ++i)
    inv *= 2u - a * inv;
  return inv;
}
uint32_t StateBefore(uint32_t after) { return (after - 1u) * InverseMultiplier(); }
uint32_t StateGiving(double r) { return StateBefore(uint32_t(r * 4294967296.0)); }

// Draws made since `start`: the generator is stepped from `start` until it reaches `now`.
int DrawsSince(uint32_t start, uint32_t now) {
  SetRandomState(start);
  for (int n = 0; n < 10; ++n) {
    if (RandomState() == now) return n;
    Random();
  }
  return -1;
}

// Each image has its own red value, and green and blue give the pixel's column and row.
Bitmap24 Tagged(uint8_t tag, int w, int h) {
  Bitmap24 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, RGB(tag, uint8_t(x), uint8_t(y)));
  return b;
}

enum Cover { Sand, BrownSoil, Grass, Forest, Cliff, Snow };
const char* Name(Cover c) {
  static const char* names[] = {"sand", "brown soil", "grass", "forest", "cliff", "snow"};
  return names[c];
}

class LandCoverPainterTest : public ::testing::Test {
protected:
  LandCoverPainterTest() {
    LandCoverImages images;
    images.forest = Tagged(10, 8, 4);
    images.grass = Tagged(20, 8, 4);
    images.snow = Tagged(30, 8, 4);
    images.cliff = Tagged(40, 8, 4);
    images.brownSoil = Tagged(50, 8, 4);
    painter_.SetImages(std::move(images));
    painter_.SetThresholds({.covLow = 1.0f, .covHigh = 45.0f, .covFlat = 2.0f, .covSteep = 65.0f});
  }

  // The cover of a result: images by their tag (forest and grass are brightened by 0.2);
  // sand is the noisy sand colour, whose red is 1 plus noise.
  static Cover CoverOf(const Vector4f& c) {
    const int tag = int(std::lround((c.x - (c.w > 1.1f ? 0.2f : 0.0f)) * 255));
    switch (tag) {
      case 10:
        return Forest;
      case 20:
        return Grass;
      case 30:
        return Snow;
      case 40:
        return Cliff;
      case 50:
        return BrownSoil;
    }
    EXPECT_GE(c.x, 1.0f) << "neither an image nor sand";
    return Sand;
  }

  LandCoverPainter painter_;
  Sender sender_;
};

Vector4f Flat() { return {0, 1, 0, 0}; }
Vector4f Vertical() { return {1, 0, 0, 0}; }

// Which cover a texel gets from its height above sea (property units), its normal and the
// draws; the generator is set before each call so that one chosen draw comes out.
TEST_F(LandCoverPainterTest, CoverFollowsHeightSlopeAndDraws) {
  enum Drawn { SlopeDraw, HeightDraw };
  const struct {
    const char* what;
    float seaLevel;
    double heightAboveSea;  // property units
    Vector4f normal;
    Drawn chosen;
    double draw;
    Cover cover;
    int draws;
  } cases[] = {
      {"flat middle ground, slope 10r-5 below 2: grass", 0, 20, Flat(), SlopeDraw, 0.69, Grass, 2},
      {"flat middle ground, slope above 2: forest", 0, 20, Flat(), SlopeDraw, 0.71, Forest, 2},
      // 10r - 5 is 1.99999999925 in double precision but 2.0 as a single: equal to covFlat,
      // which picks the upper cover.
      {"slope equal to covFlat in single precision", 0, 20, Flat(), SlopeDraw, 0.7, Forest, 2},
      {"flat beach: sand, with sand's own draw", 0, 0.5, Flat(), SlopeDraw, 0.5, Sand, 3},
      {"exactly at sea level is beach", 2, 0, Flat(), SlopeDraw, 0.5, Sand, 3},
      {"vertical beach face: brown soil", 0, 0.5, Vertical(), SlopeDraw, 0.5, BrownSoil, 2},
      {"vertical middle face: cliff", 0, 20, Vertical(), SlopeDraw, 0.0, Cliff, 2},
      {"vertical summit face: cliff", 0, 47, Vertical(), SlopeDraw, 0.99, Cliff, 2},
      {"flat summit: snow", 0, 46, Flat(), SlopeDraw, 0.5, Snow, 2},
      {"44.99 jittered up to 45.03: summit", 0, 44.99, Flat(), HeightDraw, 0.999, Snow, 2},
      {"44.99 jittered down: middle", 0, 44.99, Flat(), HeightDraw, 0.0, Grass, 2},
      {"the beach border has no jitter", 0, 0.9999, Flat(), HeightDraw, 0.999, Sand, 3},
      {"1.0 above sea is no longer beach", 0, 1.0, Flat(), HeightDraw, 0.0, Grass, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sender_.SetSeaLevel(c.seaLevel);
    const uint32_t start =
        c.chosen == SlopeDraw ? StateGiving(c.draw) : StateBefore(StateGiving(c.draw));
    // The slope draw of the height-draw cases decides grass or forest: check it is a grass one.
    if (c.chosen == HeightDraw && c.cover == Grass) {
      SetRandomState(start);
      ASSERT_LT(Random(), 0.7) << "pick another draw for this case";
    }
    SetRandomState(start);
    const double z = (double(c.seaLevel) + c.heightAboveSea) * 128;
    const Vector4f colour = painter_.OnDrawTexture(sender_, 3, 1, z, c.normal);
    EXPECT_EQ(Name(CoverOf(colour)), std::string(Name(c.cover)));
    EXPECT_EQ(DrawsSince(start, RandomState()), c.draws);
  }
}

TEST_F(LandCoverPainterTest, ImagesRepeatAndForestAndGrassAreBrightened) {
  const Vector4f forest = painter_.TextureForest(9, 6);  // pixel (1, 2) of an 8 x 4 image
  EXPECT_FLOAT_EQ(forest.x, 10 / 255.0f + 0.2f);
  EXPECT_FLOAT_EQ(forest.y, 1 / 255.0f + 0.2f);
  EXPECT_FLOAT_EQ(forest.z, 2 / 255.0f + 0.2f);
  EXPECT_FLOAT_EQ(forest.w, 1.2f);
  EXPECT_FLOAT_EQ(painter_.TextureGrass(0, 0).w, 1.2f);
  const Vector4f snow = painter_.TextureSnow(15, 7);  // pixel (7, 3)
  EXPECT_FLOAT_EQ(snow.y, 7 / 255.0f);
  EXPECT_FLOAT_EQ(snow.z, 3 / 255.0f);
  EXPECT_FLOAT_EQ(snow.w, 1.0f);
  EXPECT_FLOAT_EQ(painter_.TextureBrownSoil(8, 4).y, 0.0f);
}

TEST_F(LandCoverPainterTest, CliffRepeatsAtTwiceTheFrequency) {
  const Vector4f a = painter_.TextureCliff(3, 1);
  EXPECT_FLOAT_EQ(a.y, 6 / 255.0f);                    // column 2x mod 8
  EXPECT_FLOAT_EQ(a.z, 2 / 255.0f);                    // row 2y mod 4
  const Vector4f b = painter_.TextureCliff(3 + 4, 1);  // half the (even) width further on
  EXPECT_FLOAT_EQ(b.y, a.y);
  EXPECT_FLOAT_EQ(b.z, a.z);
}

TEST_F(LandCoverPainterTest, AnEmptyImageIsRefusedByName) {
  LandCoverImages images = painter_.Images();
  images.cliff = Bitmap24();
  try {
    painter_.SetImages(images);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("017Roche.jpg"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace nesoria
