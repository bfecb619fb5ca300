// Tests of the seven texture images: size, mean colours, and no seam, also after JPEG.
#include "tools/texture_images.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/image/jpeg.h"

namespace nesoria {

// Names the image by its file in test listings.
void PrintTo(const TextureImageFile& file, std::ostream* os) { *os << file.fileName; }

namespace {

namespace fs = std::filesystem;

std::string Name(TextureImage image) {
  switch (image) {
    case TextureImage::Forest:
      return "Forest";
    case TextureImage::Sea:
      return "Sea";
    case TextureImage::Snow:
      return "Snow";
    case TextureImage::Rock:
      return "Rock";
    case TextureImage::DarkSoil:
      return "DarkSoil";
    case TextureImage::Grass:
      return "Grass";
    case TextureImage::LightSand:
      return "LightSand";
  }
  // Reached by a value without a case above. GoogleTest accepts only letters, digits and
  // underscores in parameter names, so such an image cannot be registered under this name.
  return "?";
}

// Sums the absolute differences of the three channels, 0 to 765: from (10, 20, 30) to (12, 19, 30)
// is 2 + 1 + 0 = 3.
int ColourStep(Color32 a, Color32 b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

// Mean colour steps between neighbouring columns (rows when `vertical`): across the wrap
// edge, and the mean and standard deviation of the same figure over the interior pairs.
struct Steps {
  double wrap = 0, mean = 0, spread = 0;
};

// The image must be square, since the width serves as the bound in both directions, and at least 3
// wide for the division by n - 2.
Steps NeighbourSteps(const Bitmap24& b, bool vertical) {
  const int n = b.Width();
  std::vector<double> line(size_t(n), 0.0);
  for (int i = 0; i < n; ++i) {
    const int next = (i + 1) % n;
    for (int j = 0; j < n; ++j) {
      line[size_t(i)] += vertical ? ColourStep(b.Pixel(j, i), b.Pixel(j, next))
                                  : ColourStep(b.Pixel(i, j), b.Pixel(next, j));
    }
    line[size_t(i)] /= n;
  }
  Steps s;
  s.wrap = line.back();
  // Stops one short to keep the wrap step out of the mean; a seam would otherwise raise the very
  // limit it is tested against.
  for (int i = 0; i + 1 < n; ++i)
    s.mean += line[size_t(i)];
  s.mean /= n - 1;
  for (int i = 0; i + 1 < n; ++i)
    s.spread += std::pow(line[size_t(i)] - s.mean, 2);
  // There are n - 1 interior steps, so the sample deviation divides by n - 2.
  s.spread = std::sqrt(s.spread / (n - 2));
  return s;
}

// Averages k x k blocks, so fine grain no longer hides a step in the broad shading.
Bitmap24 BlockMeans(const Bitmap24& b, int k) {
  // Pixels beyond the last whole block are dropped, so the width should be a multiple of k or the
  // wrap edge would no longer be the image's own.
  const int n = b.Width() / k;
  Bitmap24 out(n, n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      int r = 0, g = 0, bl = 0;
      for (int j = 0; j < k; ++j) {
        for (int i = 0; i < k; ++i) {
          const Color32 c = b.Pixel(x * k + i, y * k + j);
          r += GetRValue(c);
          g += GetGValue(c);
          bl += GetBValue(c);
        }
      }
      // Integer division rounds down, which darkens a channel by less than one level.
      out.SetPixel(x, y, RGB(uint8_t(r / (k * k)), uint8_t(g / (k * k)), uint8_t(bl / (k * k))));
    }
  }
  return out;
}

// A seam is a wrap step that stands out from the interior steps by more than `sigmas`
// standard deviations, at pixel scale or at the scale of 4 x 4 blocks.
void ExpectSeamless(const Bitmap24& b, double sigmas) {
  for (int scale : {1, 4}) {
    const Bitmap24 view = scale == 1 ? b : BlockMeans(b, scale);
    for (bool vertical : {false, true}) {
      const Steps s = NeighbourSteps(view, vertical);
      // One-sided, so a wrap smoother than the interior passes. With mean 10, spread 2 and 3
      // sigmas, a wrap step of up to 16 is accepted.
      EXPECT_LE(s.wrap, s.mean + sigmas * s.spread)
          << (vertical ? "rows" : "columns") << " at scale " << scale;
    }
  }
}

class TextureImageTest : public ::testing::TestWithParam<TextureImageFile> {};

TEST_P(TextureImageTest, IsSquareAndOfTheRightSize) {
  const Bitmap24 b = MakeTextureImage(GetParam().image);
  EXPECT_EQ(b.Width(), kTextureImageSize);
  EXPECT_EQ(b.Height(), kTextureImageSize);
}

TEST_P(TextureImageTest, JoinsItselfWithoutASeam) {
  ExpectSeamless(MakeTextureImage(GetParam().image), 3.0);
}

TEST_P(TextureImageTest, StaysSeamlessAfterJpegCompression) {
  const fs::path path =
      fs::temp_directory_path() /
      ("nesoria_seam_" + Name(GetParam().image) + "_" +
       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".jpg");
  SaveJpegFile(path.string(), MakeTextureImage(GetParam().image), kTextureJpegQuality);
  const Bitmap24 loaded = LoadJPGtexture(path.string());
  fs::remove(path);
  ExpectSeamless(loaded, 4.0);
}

TEST_P(TextureImageTest, IsTheSameOnEveryRun) {
  EXPECT_EQ(MakeTextureImage(GetParam().image).Bytes(), MakeTextureImage(GetParam().image).Bytes());
}

TEST_P(TextureImageTest, IsNeitherFlatNorBlownOut) {
  const Bitmap24 b = MakeTextureImage(GetParam().image);
  double sum = 0, sumSq = 0;
  int white = 0;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const Color32 c = b.Pixel(x, y);
      const double lum = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / (3.0 * 255.0);
      sum += lum;
      sumSq += lum * lum;
      if (c == RGB(255, 255, 255)) ++white;
    }
  }
  const double n = double(b.Width()) * b.Height();
  // Standard deviation as the root of the mean square minus the squared mean. The bound 0.015 is
  // about 3.8 levels out of 255.
  EXPECT_GT(std::sqrt(sumSq / n - (sum / n) * (sum / n)), 0.015);
  // Fewer than one pixel in a hundred may be pure white.
  EXPECT_LT(white, n / 100);
}

INSTANTIATE_TEST_SUITE_P(AllImages, TextureImageTest, ::testing::ValuesIn(kTextureImageFiles),
                         [](const auto& info) { return Name(info.param.image); });

// What each image shows, as bounds on its mean colour (channels 0..1).
enum class Hue { Green, Blue, Neutral, Earth };

struct MeanColourCase {
  TextureImage image;
  double minBrightness, maxBrightness;  // mean of the three channels
  Hue hue;
};

const MeanColourCase kMeanColourCases[] = {
    // Forest and grass are brightened by the program, so they stay mid-dark.
    {TextureImage::Forest, 0.2, 0.45, Hue::Green},    {TextureImage::Sea, 0.15, 0.5, Hue::Blue},
    {TextureImage::Snow, 0.8, 0.96, Hue::Neutral},    {TextureImage::Rock, 0.3, 0.6, Hue::Neutral},
    {TextureImage::DarkSoil, 0.1, 0.3, Hue::Earth},   {TextureImage::Grass, 0.2, 0.45, Hue::Green},
    {TextureImage::LightSand, 0.6, 0.85, Hue::Earth},
};

TEST(TextureImageColours, MeanColourFitsWhatTheImageShows) {
  for (const MeanColourCase& c : kMeanColourCases) {
    SCOPED_TRACE(Name(c.image));
    const Bitmap24 b = MakeTextureImage(c.image);
    double r = 0, g = 0, bl = 0;
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        r += GetRValue(b.Pixel(x, y));
        g += GetGValue(b.Pixel(x, y));
        bl += GetBValue(b.Pixel(x, y));
      }
    }
    // Dividing by 255 as well as the pixel count brings the sums to the 0..1 scale of the table.
    const double scale = 255.0 * b.Width() * b.Height();
    r /= scale, g /= scale, bl /= scale;
    const double brightness = (r + g + bl) / 3;
    EXPECT_GE(brightness, c.minBrightness);
    EXPECT_LE(brightness, c.maxBrightness);
    switch (c.hue) {
      case Hue::Green:
        EXPECT_GT(g, r);
        // Green must lead blue by a clear margin, 0.1 or 25.5 levels, but red by any amount, which
        // leaves room for yellowish greens.
        EXPECT_GT(g, bl + 0.1);
        break;
      case Hue::Blue:
        EXPECT_GT(bl, g);
        EXPECT_GT(bl, r + 0.15);
        break;
      case Hue::Neutral:
        // The gap between the strongest and the weakest channel bounds the tint, whichever way it
        // leans.
        EXPECT_LT(std::max({r, g, bl}) - std::min({r, g, bl}), 0.1);
        break;
      case Hue::Earth:
        EXPECT_GT(r, g);
        EXPECT_GT(g, bl);
        EXPECT_GT(r - bl, 0.08);
        break;
    }
  }
}

}  // namespace
}  // namespace nesoria
