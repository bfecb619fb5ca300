// Writing images for people and other tools to look at: 8-bit colour PNG (screenshots,
// test artefacts, textures) and 16-bit greyscale PGM (height maps). Failures throw
// ImageError naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/jpeg.h"  // ImageError

namespace nesoria {

// Writes `bitmap` (not empty) as an RGB PNG file.
void SavePng(const std::string& path, const Bitmap24& bitmap);
// Writes width x height 16-bit samples, row by row, as a binary (P5) PGM with maxval 65535.
void SavePgm16(const std::string& path, int width, int height,
               const std::vector<uint16_t>& samples);

}  // namespace nesoria
