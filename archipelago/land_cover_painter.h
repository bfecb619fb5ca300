// The program's land-cover painter. Texture synthesis calls OnDrawTexture for every texel of a
// land tile with the texel's position, height and normal; it picks sand, brown soil, grass,
// forest, cliff or snow from the height above sea level and the slope angle, both jittered by
// random noise so that the borders between covers fray. Sand is a noisy flat colour; the other
// five covers sample images loaded at start-up, which repeat across the tile.
//
// The painter draws from the (per-thread) random generator (two draws per texel, plus one for
// sand) and continues the sequence of the tile being generated, so the order of draws here is
// part of what makes a tile reproducible from its seed.
#pragma once

#include <cstdint>
#include <functional>

#include "archipelago/image_names.h"
#include "platform/image/bitmap.h"
#include "platform/math/vector_types.h"

namespace nesoria {

class BaseRandomHDS;

// The images, 24-bit colour. Sea and beach are loaded with the others but no cover uses them.
struct LandCoverImages {
  Bitmap24 forest, sea, snow, cliff, brownSoil, grass, beach;
};

// The seven images in start-up's order, each read by `load` from its file name; the first
// failure of `load` (an ImageError naming the file) ends the loading.
LandCoverImages LoadLandCoverImages(const std::function<Bitmap24(const char* fileName)>& load);

// The covers the painter picks from, in the order exports name their layers.
enum class LandCover : uint8_t { kSand, kBrownSoil, kGrass, kForest, kCliff, kSnow };
inline constexpr int cLandCoverCount = 6;
// "sand", "brown_soil", "grass", "forest", "cliff", "snow".
const char* LandCoverName(LandCover cover);

// Where one cover ends and the next begins; all 0 until the program configures them.
struct LandCoverThresholds {
  float covLow = 0;    // height above sea (property units) below which the ground is beach
  float covHigh = 0;   // jittered height above sea from which the ground is mountain top
  float covFlat = 0;   // jittered slope (degrees) below which mid-height ground is grass
  float covSteep = 0;  // jittered slope from which ground is bare rock (brown soil on beaches)
};

class LandCoverPainter {
public:
  // Takes the images; throws std::invalid_argument naming the first empty one of the five
  // that covers sample (an empty image has no pixel to repeat).
  void SetImages(LandCoverImages images);
  const LandCoverImages& Images() const { return images_; }

  const LandCoverThresholds& Thresholds() const { return thresholds_; }
  void SetThresholds(const LandCoverThresholds& t) { thresholds_ = t; }

  // The colour of texel (x, y) (x, y >= 0) at height z (internal units, 128 per property
  // unit) with surface normal `normal` (y up, length at most 1): CoverColour of PickCover.
  // Images must be set.
  Vector4f OnDrawTexture(BaseRandomHDS& sender, int32_t x, int32_t y, double z,
                         const Vector4f& normal) const;
  // The cover of a texel at height z with that normal; draws two numbers from the random
  // generator, as OnDrawTexture does before it paints.
  LandCover PickCover(BaseRandomHDS& sender, double z, const Vector4f& normal) const;
  // The colour of `cover` at texel (x, y); sand draws one more number.
  Vector4f CoverColour(LandCover cover, int32_t x, int32_t y) const;

  // Image colours (r, g, b, 1) of texel (x, y): forest and grass brightened by 0.2 in all
  // four components; the cliff image repeated at twice the frequency of the others.
  Vector4f TextureForest(int32_t x, int32_t y) const;
  Vector4f TextureGrass(int32_t x, int32_t y) const;
  Vector4f TextureSnow(int32_t x, int32_t y) const;
  Vector4f TextureCliff(int32_t x, int32_t y) const;
  Vector4f TextureBrownSoil(int32_t x, int32_t y) const;

private:
  LandCoverImages images_;
  LandCoverThresholds thresholds_;
};

}  // namespace nesoria
