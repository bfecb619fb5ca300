// The seven ground and water images the program loads at start-up, painted from tileable
// noise. Each is a 256 x 256 colour bitmap that repeats without a seam, made the same way on
// every run; WriteTextureImages stores them as JPEG files under the names the program expects.
#pragma once

#include <array>
#include <string>

#include "archipelago/image_names.h"
#include "platform/image/bitmap.h"

namespace nesoria {

enum class TextureImage { Forest, Sea, Snow, Rock, DarkSoil, Grass, LightSand };

inline constexpr int kTextureImageSize = 256;
inline constexpr int kTextureJpegQuality = 92;

struct TextureImageFile {
  TextureImage image;
  const char* fileName;
};

// Every image with the file name the program reads it from.
inline constexpr std::array<TextureImageFile, 7> kTextureImageFiles = {{
    {TextureImage::Forest, cForestImage},
    {TextureImage::Sea, cSeaImage},
    {TextureImage::Snow, cSnowImage},
    {TextureImage::Rock, cCliffImage},
    {TextureImage::DarkSoil, cBrownSoilImage},
    {TextureImage::Grass, cGrassImage},
    {TextureImage::LightSand, cBeachImage},
}};

// Paints `which` as a kTextureImageSize square bitmap.
Bitmap24 MakeTextureImage(TextureImage which);

// Writes all seven images as JPEG files into `directory`, creating it if need be. Throws
// ImageError naming the file that could not be written.
void WriteTextureImages(const std::string& directory);

}  // namespace nesoria
