// The land-cover painter: sand, soil, grass, forest, rock or snow for each texel of a tile.
#include "archipelago/land_cover_painter.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "random_landscape/base_random_hds.h"
#include "random_landscape/random_generator.h"
#include "random_landscape/texture_colors.h"

namespace nesoria {

// If `load` throws partway, the images already read are freed and the caller gets none.
LandCoverImages LoadLandCoverImages(const std::function<Bitmap24(const char* fileName)>& load) {
  LandCoverImages images;
  images.forest = load(cForestImage);
  images.sea = load(cSeaImage);
  images.snow = load(cSnowImage);
  images.cliff = load(cCliffImage);
  images.brownSoil = load(cBrownSoilImage);
  images.grass = load(cGrassImage);
  images.beach = load(cBeachImage);
  return images;
}

namespace {

// The remainder takes the sign of v, so a negative one is moved up by n: -1 with n = 256 gives
// 255. n must be positive, which SetImages ensures by refusing empty images.
int32_t Wrap(int64_t v, int32_t n) {
  const int64_t m = v % n;
  return int32_t(m < 0 ? m + n : m);
}

// `add` goes to the fourth component too and nothing is clamped here, so 0.2 turns an alpha of 1
// into 1.2.
Vector4f Sample(const Bitmap24& image, int64_t x, int64_t y, float add) {
  const Vector4f c = ColorToVector(image.Pixel(Wrap(x, image.Width()), Wrap(y, image.Height())));
  return {c.x + add, c.y + add, c.z + add, c.w + add};
}

}  // namespace

// The table holds references, so checking copies no bitmap. Sea and beach are not checked.
void LandCoverPainter::SetImages(LandCoverImages images) {
  const struct {
    const Bitmap24& image;
    const char* file;
  } used[] = {{images.forest, cForestImage},
              {images.snow, cSnowImage},
              {images.cliff, cCliffImage},
              {images.brownSoil, cBrownSoilImage},
              {images.grass, cGrassImage}};
  for (const auto& u : used)
    if (u.image.Empty())
      throw std::invalid_argument(std::string("land cover image is empty: ") + u.file);
  // Moved only after every check has passed, so a refused set leaves the earlier images in place.
  images_ = std::move(images);
}

const char* LandCoverName(LandCover cover) {
  switch (cover) {
    case LandCover::kSand:
      return "sand";
    case LandCover::kBrownSoil:
      return "brown_soil";
    case LandCover::kGrass:
      return "grass";
    case LandCover::kForest:
      return "forest";
    case LandCover::kCliff:
      return "cliff";
    case LandCover::kSnow:
      return "snow";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

// Both draws come before any branch, slope first and height second. Moving, skipping or swapping
// one would shift the random sequence for the texels that follow.
LandCover LandCoverPainter::PickCover(BaseRandomHDS& sender, double z,
                                      const Vector4f& normal) const {
  const LandCoverThresholds& t = thresholds_;
  // Sea level is in property units and z in internal ones: with sea level 2, a z of 640 becomes
  // 384, or 3 units above the sea.
  z = z - double(sender.SeaLevel()) * 128.0;  // height above sea, internal units
  // The slope and the jittered height are singles, and so are all comparisons below.
  float slope = float(std::acos(double(normal.y)) * (180.0 / std::numbers::pi));
  // A draw of 0.5 leaves the slope as it is; 0.8 turns 30 degrees into 33. A gentle slope can go
  // below 0, which still counts as flat.
  slope = float(Random() * 10 + slope - 5);
  // A draw of 0.75 scales the height by 1.0005, so 40 becomes 40.02.
  const float z1 = float(((Random() * 2 - 1) * 0.001 + 1) * z / 128);

  if (float(z / 128) < t.covLow)  // beach: the unjittered height decides
    return slope < t.covSteep ? LandCover::kSand : LandCover::kBrownSoil;
  if (z1 < t.covHigh) {
    // With thresholds of 2 and 65 degrees, a jittered 1 is grass, 30 forest and 70 cliff; exactly
    // 2 is already forest.
    if (slope < t.covFlat) return LandCover::kGrass;
    if (slope < t.covSteep) return LandCover::kForest;
    return LandCover::kCliff;
  }
  return slope < t.covSteep ? LandCover::kSnow : LandCover::kCliff;
}

Vector4f LandCoverPainter::CoverColour(LandCover cover, int32_t x, int32_t y) const {
  switch (cover) {
    case LandCover::kSand:
      return TextureSand(x, y);
    case LandCover::kBrownSoil:
      return TextureBrownSoil(x, y);
    case LandCover::kGrass:
      return TextureGrass(x, y);
    case LandCover::kForest:
      return TextureForest(x, y);
    case LandCover::kCliff:
      return TextureCliff(x, y);
    case LandCover::kSnow:
      return TextureSnow(x, y);
  }
  return {};
}

// The cover must be picked before it is painted, because sand's extra draw follows the two of
// PickCover.
Vector4f LandCoverPainter::OnDrawTexture(BaseRandomHDS& sender, int32_t x, int32_t y, double z,
                                         const Vector4f& normal) const {
  return CoverColour(PickCover(sender, z, normal), x, y);
}

Vector4f LandCoverPainter::TextureForest(int32_t x, int32_t y) const {
  return Sample(images_.forest, x, y, 0.2f);
}
Vector4f LandCoverPainter::TextureGrass(int32_t x, int32_t y) const {
  return Sample(images_.grass, x, y, 0.2f);
}
Vector4f LandCoverPainter::TextureSnow(int32_t x, int32_t y) const {
  return Sample(images_.snow, x, y, 0);
}
// Widened before doubling so that a large x cannot overflow. On an image 128 wide, texel 100 reads
// column 200 - 128 = 72.
Vector4f LandCoverPainter::TextureCliff(int32_t x, int32_t y) const {
  return Sample(images_.cliff, 2 * int64_t(x), 2 * int64_t(y), 0);
}
Vector4f LandCoverPainter::TextureBrownSoil(int32_t x, int32_t y) const {
  return Sample(images_.brownSoil, x, y, 0);
}

}  // namespace nesoria
