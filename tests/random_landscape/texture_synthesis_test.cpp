// Tests of texture synthesis: materials per tile, the painter's calls, seams and errors.
#include "random_landscape/texture_synthesis.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/jpeg.h"
#include "random_landscape/random_generator.h"
#include "tests/random_landscape/test_map.h"

namespace nesoria {
namespace {

// A 128-cell slave named Land_p0p0_ behind a renderer of tile size 32, textured at two
// texels per cell: 4 x 4 bitmaps of 64 x 64 pixels.
class TextureTest : public ::testing::Test {
protected:
  // The light map is sized by the texture scale, so Heights, which makes it, comes after SetSize
  // and SetTextureScale. A height of 500 is above the sea level of 0, so tests that keep it paint
  // land.
  void SetUp() override {
    map_.SetName("Land_p0p0_");
    map_.SetTerrainRenderer(&r_.renderer);
    map_.SetSize(128);
    map_.SetTextureScale(2);
    Heights([](int, int) { return 500.0f; });
  }
  // Normals depend on the heights and are rebuilt on each change. The light map is reset to 1
  // everywhere, so brightness in these tests comes from the painter and the ambient light alone.
  void Heights(const std::function<float(int, int)>& f) {
    map_.Fill(f);
    map_.BuildNormals();
    map_.ClearLightMap();
  }
  const Bitmap24& Image(int xx, int yy) {
    const LibMaterial* m = r_.library.LibMaterialByName(map_.TileMaterialName(xx, yy));
    EXPECT_NE(m, nullptr) << xx << "," << yy;
    return m->TextureImage();
  }

  // Declared before map_, so it is destroyed after it: the map holds a pointer to this renderer.
  TestRenderer r_;
  TestMap map_{nullptr, AsSlave};
};

TEST_F(TextureTest, MakesOneMaterialPerRendererTileNamedByItsColumnAndRow) {
  map_.BuildTexture();
  EXPECT_EQ(r_.library.Count(), 16);
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 4; ++xx) {
      // Column digit first, then row: column 2 of row 3 is Land_p0p0_23.
      const std::string name = "Land_p0p0_" + std::to_string(xx) + std::to_string(yy);
      const LibMaterial* m = r_.library.LibMaterialByName(name);
      ASSERT_NE(m, nullptr) << name;
      EXPECT_EQ(m->TextureImage().Width(), 64);
      EXPECT_EQ(m->TextureImage().Height(), 64);
      EXPECT_EQ(m->Wrap(), TextureWrap::twNone);
      const Vector4f e = m->FrontEmission();
      EXPECT_EQ((std::vector<float>{e.x, e.y, e.z, e.w}), (std::vector<float>{1, 1, 1, 1}));
    }
  EXPECT_EQ(map_.Task(), "Texture creation");
}

// A standalone map without a renderer paints the bitmaps a renderer's library would get, and
// keeps them; a renderer, once set, takes them as materials again.
TEST_F(TextureTest, AStandaloneMapKeepsTheBitmapsTheLibraryWouldGet) {
  // Heights run from -300 to 599, on both sides of the sea level, so land and water colours are
  // both compared.
  const auto hills = [](int x, int y) { return float((x * 37 + y * 11) % 900) - 300; };
  Heights(hills);
  // The default painter draws a random number per texel. Both maps must start from the same state,
  // or their bitmaps would differ in brightening.
  SetRandomState(42);
  map_.BuildTexture();
  ASSERT_EQ(r_.library.Count(), 16);

  TestMap alone(nullptr, AsSlave);
  alone.SetStandalone(true);
  alone.SetName("Land_p0p0_");
  alone.SetSize(128);
  alone.SetTextureScale(2);
  alone.Fill(hills);
  alone.BuildNormals();
  alone.ClearLightMap();
  SetRandomState(42);
  alone.BuildTexture();
  EXPECT_EQ(r_.library.Count(), 16) << "no library is touched";
  // Taking the texture hands it over and leaves the map without one, so a second call finds it
  // empty.
  TileTexture texture = alone.TakeTexture();
  EXPECT_TRUE(alone.TakeTexture().Empty()) << "taken once";
  ASSERT_EQ(texture.tiles, 4);
  EXPECT_EQ(texture.tileSize, 32);
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 4; ++xx) {
      const Bitmap24* part = texture.Part(xx, yy);
      ASSERT_NE(part, nullptr);
      EXPECT_TRUE(part->Bytes() == Image(xx, yy).Bytes()) << xx << "," << yy;
    }
  // Columns run from 0 to 3; an index outside them gives null.
  EXPECT_EQ(texture.Part(4, 0), nullptr);
  // Joined side by side, part (i, j) starts at texel (64 i, 64 j).
  const Bitmap24 whole = texture.Whole();
  ASSERT_EQ(whole.Width(), 256);
  // Texel (133, 201) of the whole is pixel (5, 9) of part (2, 3).
  EXPECT_EQ(whole.Pixel(64 * 2 + 5, 64 * 3 + 9), Image(2, 3).Pixel(5, 9));

  TestRenderer other;
  // The map is still standalone here: a renderer, when present, takes precedence. Its library
  // starts empty, so the 16 materials counted below can come only from this build.
  alone.SetTerrainRenderer(&other.renderer);
  alone.BuildTexture();
  EXPECT_EQ(other.library.Count(), 16);
  EXPECT_TRUE(alone.TakeTexture().Empty());
  // `other` is declared after `alone` and so is destroyed first; detaching it keeps `alone` from
  // holding a dangling pointer.
  alone.SetTerrainRenderer(nullptr);
}

TEST_F(TextureTest, TheDefaultPainterUnderFullLightDrawsOncePerTexel) {
  SetRandomState(123456789);
  map_.BuildTexture();
  const uint32_t after = RandomState();
  SetRandomState(123456789);
  const float r = float(Random() * 0.05f);  // the first texel's brightening
  // Starts at 1 because the draw for r above was the first of the 65536. Equal states afterwards
  // mean that the painter drew exactly once for each texel.
  for (int i = 1; i < 256 * 256; ++i)
    Random();
  EXPECT_EQ(after, RandomState());

  // Land: cover (r, 128/255 + r, r); lit as cover x (1 x 1.0) + cover x 0.5.
  const Vector4f cover{0 + r, 128 / 255.0f + r, 0 + r, 1 + r};
  const Vector4f lit = Modulate(Vector4f{1, 1, 1, 0}, cover) + cover * 0.5f;
  const Color32 first = Image(0, 0).Pixel(0, 0);
  // Same rounding as MakeRGBTriple: lrint takes halves to the even number.
  EXPECT_EQ(GetRValue(first), uint8_t(std::lrint(double(lit.x) * 255)));
  EXPECT_EQ(GetGValue(first), uint8_t(std::lrint(double(lit.y) * 255)));
  EXPECT_EQ(GetBValue(first), GetRValue(first));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Color32 c = Image(1, 2).Pixel(x, y);
      ASSERT_EQ(GetRValue(c), GetBValue(c));
      ASSERT_LE(GetRValue(c), 19);  // Round(382.5 r), r < 0.05
      // Green starts from 128, and light 1 plus ambient 0.5 makes that 192. The brightening adds
      // at most 19, hence 211.
      ASSERT_GE(GetGValue(c), 192);
      ASSERT_LE(GetGValue(c), 211);
    }
}

TEST_F(TextureTest, ATexelAtTheSeaLevelIsBlue) {
  // The comparison with the sea level includes equality: a height of exactly 0 counts as water.
  Heights([](int, int) { return 0.0f; });  // exactly the sea level
  map_.BuildTexture();
  const Color32 c = Image(2, 1).Pixel(10, 10);
  EXPECT_EQ(GetBValue(c), 255);
  EXPECT_LE(GetRValue(c), 19);
  EXPECT_EQ(GetRValue(c), GetGValue(c));
}

TEST_F(TextureTest, ThePainterIsCalledRowByRowTileByTileWithTheTexelsHeightAndNormal) {
  // The height grows differently along x and y, so swapped coordinates would show up in z.
  Heights([](int x, int y) { return float(x * 3 + y * y); });
  std::vector<std::pair<int, int>> calls;
  map_.SetOnDrawTexture([&](BaseRandomHDS&, int32_t x, int32_t y, double z, const Vector4f& n) {
    calls.push_back({x, y});
    // The height is interpolated between map points but the normal is not: texel 3 takes its
    // height at 1.5 cells and its normal from point 1.
    EXPECT_EQ(z, double(map_.Interpolate(x / 2.0f, y / 2.0f)));
    const Vector4f expected = map_.NormalMap()[x / 2][y / 2];
    EXPECT_TRUE(n.x == expected.x && n.y == expected.y && n.z == expected.z);
    return Vector4f{0.5f, 0.5f, 0.5f, 1};
  });
  map_.BuildTexture();
  // An ASSERT, because the calls are indexed up to 16384 below.
  ASSERT_EQ(calls.size(), 256u * 256u);
  // Each row pairs a call's index, in the first member of its first pair, with the texel expected
  // in that call.
  const std::pair<int, int> order[][2] = {
      {{0, 0}, {0, 0}},
      {{1, 0}, {1, 0}},
      {{63, 0}, {63, 0}},
      {{64, 0}, {0, 1}},            // the next pixel row of the same bitmap
      {{64 * 64, 0}, {64, 0}},      // then the next bitmap in the row
      {{4 * 64 * 64, 0}, {0, 64}},  // then the next row of bitmaps
  };
  for (const auto& o : order)
    EXPECT_EQ(calls[o[0].first], o[1]) << "call " << o[0].first;
}

TEST_F(TextureTest, ALitColourBrighterThanWhiteIsWhite) {
  // Without clamping, the low byte kept by MakeRGBTriple would wrap: 0.9 x 1.5 x 255 rounds to
  // 344, which would come out as 88.
  map_.SetOnDrawTexture([](BaseRandomHDS&, int32_t, int32_t, double, const Vector4f&) {
    return Vector4f{2, 0.9f, 1.5f, 1};
  });
  map_.BuildTexture();
  const Color32 c = Image(3, 3).Pixel(5, 5);
  EXPECT_EQ(GetRValue(c), 255);
  EXPECT_EQ(GetGValue(c), 255);  // 0.9 x 1.5
  EXPECT_EQ(GetBValue(c), 255);
}

// A painter whose every texel differs from its neighbours, and the pixel it gives under full
// light with no ambient light.
Vector4f Pattern(int32_t x, int32_t y) {
  // Channels are whole multiples of 1/255, so they convert back to exact bytes. One step in x
  // moves red by 37 and green by 5; one step in y moves them by 11 and 71, modulo 256.
  return {float((x * 37 + y * 11) % 256) / 255, float((x * 5 + y * 71) % 256) / 255,
          float((x ^ y) % 256) / 255, 1};
}
Color32 PatternPixel(int32_t x, int32_t y) {
  const RGBTriple t = MakeRGBTriple(Pattern(x, y));
  return RGB(t.red, t.green, t.blue);
}

TEST_F(TextureTest, SeamsInsideTheTextureAreBlendedAndTheOthersKept) {
  // The default ambient light of 0.5 would brighten the pattern and clip it; at 0 the pixels are
  // the painter's own colours.
  map_.SetAmbientLight(0);
  map_.SetOnDrawTexture(
      [](BaseRandomHDS&, int32_t x, int32_t y, double, const Vector4f&) { return Pattern(x, y); });
  map_.BuildTexture();
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 4; ++xx) {
      const int x0 = xx * 64, y0 = yy * 64;
      const Bitmap24& here = Image(xx, yy);
      // Corners are left out, as they lie on two seams and can be blended more than once.
      for (int k = 1; k < 63; ++k) {
        // Right seam: blended with the right neighbour unless in the last row or column.
        if (xx < 3 && yy < 3) {
          // For xx = 0, yy = 0 and k = 10 the reds are 137 and 174, and their mean rounds down to
          // 155.
          const Color32 mean =
              MeanColor(PatternPixel(x0 + 63, y0 + k), PatternPixel(x0 + 64, y0 + k));
          ASSERT_EQ(here.Pixel(63, k), mean) << xx << "," << yy << " k " << k;
          ASSERT_EQ(Image(xx + 1, yy).Pixel(0, k), mean);
          const Color32 below =
              MeanColor(PatternPixel(x0 + k, y0 + 63), PatternPixel(x0 + k, y0 + 64));
          ASSERT_EQ(here.Pixel(k, 63), below);
          ASSERT_EQ(Image(xx, yy + 1).Pixel(k, 0), below);
        } else {
          // This covers more than the outer border: bitmap (0, 3) has a right neighbour and (3, 0)
          // one below, yet both seams stay unblended.
          ASSERT_EQ(here.Pixel(63, k), PatternPixel(x0 + 63, y0 + k)) << xx << "," << yy;
          ASSERT_EQ(here.Pixel(k, 63), PatternPixel(x0 + k, y0 + 63)) << xx << "," << yy;
        }
      }
      EXPECT_EQ(here.Pixel(30, 30), PatternPixel(x0 + 30, y0 + 30));
      if (xx < 3 && yy < 3) {
        // Partners stay equal up to the corners, which the next seams blend once more.
        for (int k = 0; k < 63; ++k)
          ASSERT_EQ(here.Pixel(63, k), Image(xx + 1, yy).Pixel(0, k)) << "right seam k " << k;
        // Starts at 1 because pixel (0, 63) also lies on the right seam of the bitmap to the left.
        for (int k = 1; k < 63; ++k)
          ASSERT_EQ(here.Pixel(k, 63), Image(xx, yy + 1).Pixel(k, 0)) << "bottom seam k " << k;
      }
    }
  // The seams along the last row and column really differ across the boundary.
  EXPECT_NE(Image(0, 3).Pixel(63, 10), Image(1, 3).Pixel(0, 10));
}

TEST_F(TextureTest, APainterErrorReachesTheCallerAndAddsNoMaterial) {
  int calls = 0;
  map_.SetOnDrawTexture([&](BaseRandomHDS&, int32_t, int32_t, double, const Vector4f&) {
    // A bitmap takes 4096 calls, so the error comes in the second one. The first is finished by
    // then, yet the library must stay empty.
    if (++calls == 5000) throw std::runtime_error("painter failed");
    return Vector4f{};
  });
  EXPECT_THROW(map_.BuildTexture(), std::runtime_error);
  EXPECT_EQ(r_.library.Count(), 0);
}

TEST_F(TextureTest, WhatTheTextureNeedsIsCheckedFirst) {
  map_.SetTextureScale(3);  // the light map was made for 2
  EXPECT_THROW(map_.BuildTexture(), std::logic_error);
  // The light map does not fit a scale of 0 either, so invalid_argument shows that the scale is
  // checked before the light map.
  map_.SetTextureScale(0);
  EXPECT_THROW(map_.BuildTexture(), std::invalid_argument);
  // Restores the scale that the light map fits, leaving the absent library as the only cause of
  // the next error.
  map_.SetTextureScale(2);
  r_.renderer.SetMaterialLibrary(nullptr);
  EXPECT_THROW(map_.BuildTexture(), std::runtime_error);
  TestMap alone;
  // Caught by hand because EXPECT_THROW would check the type but not the message.
  try {
    alone.BuildTexture();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No TerrainRenderer defined");
  }
}

TEST(TexturePixels, MeanColorRoundsEachChannelDown) {
  // Blue is (3 + 4) / 2 = 3.5, rounded down to 3.
  EXPECT_EQ(MeanColor(RGB(255, 0, 3), RGB(0, 255, 4)), RGB(127, 127, 3));
  EXPECT_EQ(MeanColor(RGB(200, 201, 1), RGB(200, 200, 0)), RGB(200, 200, 0));
  // The channel sums of 510 must not carry into the neighbouring channel.
  EXPECT_EQ(MeanColor(0x00FFFFFF, 0x00FFFFFF), 0x00FFFFFFu);
}

TEST(TexturePixels, MakeRGBTripleRoundsHalfToEvenAndKeepsTheLowByte) {
  struct Case {
    float channel;
    uint8_t byte;
  };
  const Case cases[] = {
      {0, 0},          {1, 255}, {0.5f, 128},  // 127.5 goes to the even 128
      {1.5f, 126},                             // 382.5 -> 382, whose low byte is 126
      {-0.5f, 128},                            // -127.5 -> -128, low byte 0x80
      {2.0f / 255, 2},
  };
  for (const Case& c : cases) {
    const RGBTriple t = MakeRGBTriple({c.channel, c.channel, c.channel, 1});
    EXPECT_EQ(t.red, c.byte) << c.channel;
    EXPECT_EQ(t.green, c.byte);
    EXPECT_EQ(t.blue, c.byte);
  }
  // Three different values, so that swapped channels are noticed.
  const RGBTriple order = MakeRGBTriple({1, 0, 0.2f, 1});
  EXPECT_EQ(order.red, 255);
  EXPECT_EQ(order.green, 0);
  EXPECT_EQ(order.blue, 51);
}

TEST(LoadJPGtexture, LoadsAnImageAndNamesTheFileAndCauseOfAFailure) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() /
      ("nesoria_loadjpg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(dir);
  Bitmap24 image(16, 8);
  image.SetPixel(3, 2, RGB(200, 10, 10));
  const std::string good = (dir / "good.jpg").string();
  SaveJpegFile(good, image);
  const Bitmap24 loaded = LoadJPGtexture(good);
  // Only the size is compared: JPEG is lossy, so the pixel set above need not come back exactly.
  EXPECT_EQ(loaded.Width(), 16);
  EXPECT_EQ(loaded.Height(), 8);

  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::pair<const char*, std::string> bad[] = {
      {"missing.jpg", ""},
      {"empty.jpg", ""},
      {"truncated.jpg", bytes.substr(0, bytes.size() / 2)},
      {"text.jpg", "this is not a JPEG file\n"},
  };
  for (const auto& [name, content] : bad) {
    const std::string path = (dir / name).string();
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the load. The missing file is skipped, which sets it apart from the empty one.
    if (std::string(name) != "missing.jpg") std::ofstream(path, std::ios::binary) << content;
    try {
      LoadJPGtexture(path);
      ADD_FAILURE() << name << " loaded";
    } catch (const ImageError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      // The message must be more than 5 characters longer than the path, which stands for a cause
      // being given without fixing its wording.
      EXPECT_GT(std::string(e.what()).size(), path.size() + 5) << "no cause given: " << e.what();
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace nesoria
