// Writing images for people and other tools to look at: 8-bit colour PNG (screenshots,
// textures), 16-bit greyscale PNG and PGM (height maps), to a file or into memory (images
// embedded in other files). PNG goes through libpng. Failures throw ImageError naming the
// file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/jpeg.h"  // ImageError

namespace nesoria {

// Widest and tallest PNG we write: libpng's own default limit for readers, so that every
// file we write can be read back by a default libpng.
inline constexpr int cMaxPngSide = 1000000;

// Which of a bitmap's rows a PNG of it shows at the top.
enum class PngTop { kFirstRow, kLastRow };

// Writes `bitmap` (not empty, sides at most cMaxPngSide) as an RGB PNG file, its first row
// at the top unless asked otherwise.
void SavePng(const std::string& path, const Bitmap24& bitmap, PngTop top = PngTop::kFirstRow);
// The same PNG, in memory. `name` only names the image in an error.
std::vector<uint8_t> EncodePng(const Bitmap24& bitmap, const std::string& name = "image",
                               PngTop top = PngTop::kFirstRow);
// Writes width x height 16-bit samples, row by row from the top, as a greyscale PNG of bit
// depth 16 (sides 1 .. cMaxPngSide; samples.size() must be width * height).
void SavePng16(const std::string& path, int width, int height, std::span<const uint16_t> samples);
// Writes width x height 16-bit samples, row by row, as a binary (P5) PGM with maxval 65535.
void SavePgm16(const std::string& path, int width, int height, std::span<const uint16_t> samples);

}  // namespace nesoria
