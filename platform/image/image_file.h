// Writing images for people and other tools to look at: 8-bit colour PNG (screenshots,
// textures), 16-bit greyscale PNG and PGM (height maps), to a file, into an open file (for
// callers that write several files together) or into memory (images embedded in other
// files). PNG goes through libpng. Files are written whole or not at all (see
// platform/atomic_file.h): a failure leaves no partial file and the earlier file, if any,
// untouched. Failures throw ImageError or FileWriteError naming the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/jpeg.h"  // ImageError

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

// The same three images written into an open file; `name` names the file in an error. A
// write error may also be left on the stream for the caller's flush and close to find.
void WritePng(std::FILE* file, const std::string& name, const Bitmap24& bitmap,
              PngTop top = PngTop::kFirstRow);
void WritePng16(std::FILE* file, const std::string& name, int width, int height,
                std::span<const uint16_t> samples);
void WritePgm16(std::FILE* file, const std::string& name, int width, int height,
                std::span<const uint16_t> samples);
// An 8-bit PNG of `channels` 1 (grey) or 4 (RGBA, straight alpha) from `values`, row by row
// from the top, `channels` bytes a pixel.
void WritePng8(std::FILE* file, const std::string& name, int width, int height, int channels,
               std::span<const uint8_t> values);

}  // namespace nesoria
