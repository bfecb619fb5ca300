// JPEG files to and from 24-bit bitmaps, on libjpeg-turbo. Greyscale and CMYK images are
// converted to colour. Every failure throws ImageError whose message names the file and
// the cause; a truncated or corrupt file is an error, never a half-filled bitmap.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/image/bitmap.h"

namespace nesoria {

class ImageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Decodes the JPEG file at `path`. Images over 64 Mpixel are refused, and so is, before it
// is read, a file larger than any such image can be encoded in.
Bitmap24 LoadJPGtexture(const std::string& path);
// Decodes a JPEG held in memory; `name` is used in error messages.
Bitmap24 DecodeJpeg(const unsigned char* data, size_t size, const std::string& name);
// Encodes `bitmap` (not empty) at `quality` (1..100) into the file at `path`.
void SaveJpegFile(const std::string& path, const Bitmap24& bitmap, int quality = 90);

}  // namespace nesoria
