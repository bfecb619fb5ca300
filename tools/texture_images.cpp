// Painters of the seven texture images. Each painter maps tile coordinates (u, v) in [0, 1)
// to a colour, built only from the tileable noise of texture_noise.h and from sines with a
// whole number of periods per tile, so the image repeats without a seam. Colours are chosen
// for how the program uses them: forest and grass are brightened later, so they stay dark.
#include "tools/texture_images.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "platform/base/assertion.h"
#include "platform/image/jpeg.h"
#include "tools/texture_noise.h"

namespace nesoria {
namespace {

struct Rgb {
  float r, g, b;
};

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb Mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}
// A sine wave with a whole number of periods across the tile plus a phase field that itself
// tiles, so the waves tile too.
float Waves(float u, int ku, float v, int kv, float phase) {
  return std::sin(2.0f * std::numbers::pi_v<float> * (float(ku) * u + float(kv) * v + phase));
}

uint8_t ToByte(float x) { return uint8_t(std::lround(Clamp01(x) * 255.0f)); }

Rgb Forest(float u, float v) {
  // Moss cushions from above: billows with dark creases between them, gathered into darker
  // clumps, with dry yellow-brown patches here and there.
  const float uw = u + 0.04f * Fbm(u, v, {4, 3, 0.5f, 101});
  const float vw = v + 0.04f * Fbm(u, v, {4, 3, 0.5f, 102});
  const float cushion = Turbulence(uw, vw, {10, 4, 0.55f, 103});
  const float clump = SmoothStep(-0.1f, 0.3f, Fbm(uw, vw, {6, 3, 0.5f, 104}));
  const float fine = Fbm(u, v, {64, 2, 0.5f, 105});
  const float dry = SmoothStep(0.1f, 0.45f, Fbm(u, v, {5, 4, 0.55f, 106}));

  const Rgb deep{0.07f, 0.13f, 0.04f};
  const Rgb moss{0.26f, 0.40f, 0.12f};
  const Rgb bright{0.42f, 0.55f, 0.17f};
  const Rgb straw{0.46f, 0.39f, 0.19f};
  Rgb col = Mix(moss, bright, Clamp01(0.2f + 0.9f * cushion + 0.5f * fine));
  col = Mix(col, straw, 0.6f * dry);
  const float light = Clamp01(0.5f + 1.4f * cushion) * (1.0f - 0.55f * clump);
  return Mix(deep, col, light);
}

Rgb Sea(float u, float v) {
  // Soft crests of ripples over deeper and shallower water; a few crests catch the sun.
  const float uw = u + 0.05f * Fbm(u, v, {3, 3, 0.5f, 201});
  const float vw = v + 0.05f * Fbm(u, v, {3, 3, 0.5f, 202});
  const float ripple = Ridged(uw, vw, {6, 4, 0.55f, 203});
  const float depth = Fbm(u, v, {2, 3, 0.5f, 204});
  const float wavelets = Fbm(uw, vw, {24, 2, 0.5f, 205});
  const float sun = Fbm(u, v, {12, 2, 0.5f, 206});

  const Rgb deep{0.04f, 0.20f, 0.36f};
  const Rgb teal{0.08f, 0.37f, 0.45f};
  const Rgb crest{0.25f, 0.50f, 0.62f};
  const Rgb glint{0.90f, 0.95f, 0.98f};
  Rgb col = Mix(deep, teal, Clamp01(0.5f + 0.7f * depth));
  col = col * (1.0f + 0.12f * wavelets);
  col = Mix(col, crest, 0.6f * std::pow(ripple, 3.0f));
  const float shine = std::pow(ripple, 4.0f) * SmoothStep(0.25f, 0.55f, sun);
  return Mix(col, glint, SmoothStep(0.3f, 0.55f, shine));
}

Rgb Snow(float u, float v) {
  const float shade = Fbm(u, v, {3, 5, 0.5f, 301});
  const float drift = Ridged(u, v, {4, 4, 0.5f, 302});
  const float grain = Fbm(u, v, {128, 1, 0.5f, 303});

  const Rgb white{0.94f, 0.95f, 0.97f};
  const Rgb shadow{0.72f, 0.77f, 0.86f};
  const float s = Clamp01(0.3f - 0.5f * shade + 0.25f * (drift - 0.5f));
  return Mix(white, shadow, s) + Rgb{1, 1, 1} * (0.025f * grain);
}

Rgb Rock(float u, float v) {
  // Layered stone: bent strata of slightly different shades, broken faces, rough grain, and
  // cracks that run for a while and fade out rather than closing into paving stones.
  const float warp = Fbm(u, v, {2, 4, 0.5f, 401});
  const float strata = Waves(u, 1, v, 9, 0.9f * warp);
  const float layer = Fbm(0.5f * u, v + 0.08f * warp, {12, 3, 0.5f, 402});
  const float uw = u + 0.06f * Fbm(u, v, {5, 3, 0.5f, 405});
  const float vw = v + 0.06f * Fbm(u, v, {5, 3, 0.5f, 406});
  const CellSample face = Cellular(uw, vw, 12, 403);
  const float rough = Turbulence(u, v, {16, 4, 0.55f, 404});
  const float fine = Fbm(u, v, {96, 2, 0.5f, 410});
  const float seam = Ridged(uw, vw, {4, 2, 0.4f, 407});
  const float reach = SmoothStep(-0.3f, 0.1f, Fbm(u, v, {3, 3, 0.5f, 408}));
  const float crack = SmoothStep(0.80f, 0.93f, seam) * reach;
  const float temp = Fbm(u, v, {3, 3, 0.5f, 409});

  const Rgb warm{0.53f, 0.49f, 0.44f};
  const Rgb cool{0.44f, 0.45f, 0.47f};
  const Rgb col = Mix(cool, warm, Clamp01(0.5f + 0.7f * temp + 0.3f * layer));
  const float light = 0.85f + 0.06f * strata + 0.10f * layer +
                      0.24f * (HashToUnit(face.id) - 0.5f) + 0.45f * rough + 0.10f * fine;
  return col * (light * (1.0f - 0.65f * crack));
}

Rgb DarkSoil(float u, float v) {
  // Crumbly clods with shadowed gaps, damp darker patches, and small stones of varied shade.
  const float moist = Fbm(u, v, {4, 4, 0.5f, 501});
  const float uw = u + 0.03f * Fbm(u, v, {6, 2, 0.5f, 502});
  const float vw = v + 0.03f * Fbm(u, v, {6, 2, 0.5f, 503});
  const CellSample clod = Cellular(uw, vw, 28, 504);
  const float gap = SmoothStep(0.0f, 0.25f, clod.f2 - clod.f1);
  const CellSample stone = Cellular(u, v, 72, 505);
  const float pebble =
      (1.0f - SmoothStep(0.22f, 0.38f, stone.f1)) * SmoothStep(0.4f, 0.9f, HashToUnit(stone.id));
  const float grain = Fbm(u, v, {128, 1, 0.5f, 506});

  const Rgb dark{0.10f, 0.07f, 0.045f};
  const Rgb soil{0.28f, 0.20f, 0.13f};
  const Rgb pale{0.43f, 0.36f, 0.27f};
  const float light = (0.55f + 0.45f * gap) * (1.0f - 0.35f * Clamp01(clod.f1)) *
                      (0.95f + 0.6f * moist + 0.25f * grain);
  const Rgb col = Mix(dark, soil, Clamp01(light));
  return Mix(col, pale * (0.7f + 0.5f * HashToUnit(stone.id ^ 3u)), 0.8f * pebble);
}

Rgb Grass(float u, float v) {
  // Tufts of grass in several greens; patches of bare soil show through, their edges frayed
  // by single blades.
  const float uw = u + 0.04f * Fbm(u, v, {4, 3, 0.5f, 601});
  const float vw = v + 0.04f * Fbm(u, v, {4, 3, 0.5f, 602});
  const float patch =
      Fbm(uw, vw, {5, 4, 0.55f, 603}) + 0.25f * (Turbulence(u, v, {48, 2, 0.5f, 604}) - 0.3f);
  const float soil = SmoothStep(0.12f, 0.22f, patch);
  const float tufts = Turbulence(uw, vw, {20, 3, 0.5f, 605});
  const float blades = Fbm(u, v, {128, 1, 0.5f, 606});
  const float hue = Fbm(u, v, {3, 3, 0.5f, 607});
  const float grain = Fbm(u, v, {96, 2, 0.5f, 608});

  const Rgb dark{0.11f, 0.19f, 0.06f};
  const Rgb green{0.29f, 0.44f, 0.13f};
  const Rgb yellow{0.42f, 0.44f, 0.17f};
  const Rgb earth{0.36f, 0.29f, 0.20f};
  Rgb grass = Mix(dark, green, Clamp01(0.25f + 1.5f * tufts + 0.6f * blades));
  grass = Mix(grass, yellow, Clamp01(0.1f + 0.6f * hue));
  const Rgb ground = earth * (0.85f + 0.35f * grain);
  return Mix(grass, ground, soil);
}

Rgb LightSand(float u, float v) {
  // Pale sand with faint wind ripples, slightly darker damp patches and a fine grain of
  // lighter and darker specks.
  const float warp = Fbm(u, v, {3, 4, 0.5f, 701});
  const float ripples = Waves(u, 3, v, 14, 0.7f * warp);
  const float shade = Fbm(u, v, {4, 4, 0.5f, 702});
  const CellSample speck = Cellular(u, v, 110, 703);
  const float grain = Fbm(u, v, {128, 1, 0.5f, 704});

  const Rgb pale{0.86f, 0.79f, 0.63f};
  const Rgb tan{0.75f, 0.66f, 0.50f};
  const Rgb col = Mix(pale, tan, Clamp01(0.35f - 0.6f * shade));
  const float dot = 1.0f - SmoothStep(0.15f, 0.3f, speck.f1);
  const float light =
      1.0f + 0.025f * ripples + 0.05f * grain + 0.12f * dot * (HashToUnit(speck.id) - 0.55f);
  return col * light;
}

using PaintFunction = Rgb (*)(float u, float v);

PaintFunction Painter(TextureImage which) {
  switch (which) {
    case TextureImage::Forest:
      return Forest;
    case TextureImage::Sea:
      return Sea;
    case TextureImage::Snow:
      return Snow;
    case TextureImage::Rock:
      return Rock;
    case TextureImage::DarkSoil:
      return DarkSoil;
    case TextureImage::Grass:
      return Grass;
    case TextureImage::LightSand:
      return LightSand;
  }
  NESORIA_ASSERT(false);
  return nullptr;
}

}  // namespace

Bitmap24 MakeTextureImage(TextureImage which) {
  const PaintFunction paint = Painter(which);
  const int n = kTextureImageSize;
  Bitmap24 bitmap(n, n);
  for (int y = 0; y < n; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < n; ++x) {
      const Rgb c = paint((float(x) + 0.5f) / float(n), (float(y) + 0.5f) / float(n));
      row[3 * x + 0] = ToByte(c.b);
      row[3 * x + 1] = ToByte(c.g);
      row[3 * x + 2] = ToByte(c.r);
    }
  }
  return bitmap;
}

void WriteTextureImages(const std::string& directory) {
  // A directory that cannot be made is reported by the first file that cannot be written.
  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);
  for (const TextureImageFile& file : kTextureImageFiles) {
    const std::string path = (std::filesystem::path(directory) / file.fileName).string();
    SaveJpegFile(path, MakeTextureImage(file.image), kTextureJpegQuality);
  }
}

}  // namespace nesoria
