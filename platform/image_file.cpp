/*
 * Writes pixels to disk in two forms: a bitmap as 8-bit RGB PNG through stb_image_write, and bare
 * 16-bit samples as binary PGM. Both reject unusable input before any file is created and report
 * failures as ImageError starting with the path.
 */
#include "platform/image_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace nesoria {

void SavePng(const std::string& path, const Bitmap24& bitmap) {
  if (bitmap.Empty()) throw ImageError(path + ": cannot write an empty image");
  // The bitmap stores blue, green, red; PNG wants red first.
  std::vector<uint8_t> rgb(bitmap.Bytes().size());
  // Walks the bytes as one run of triples across row ends, which is right only while rows carry no
  // padding.
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = bitmap.Bytes()[i + 2];
    rgb[i + 1] = bitmap.Bytes()[i + 1];
    rgb[i + 2] = bitmap.Bytes()[i];
  }
  if (!stbi_write_png(path.c_str(), bitmap.Width(), bitmap.Height(), 3, rgb.data(),
                      int(bitmap.RowBytes())))
    throw ImageError(path + ": cannot write PNG file: " + std::strerror(errno));
}

void SavePgm16(const std::string& path, int width, int height,
               const std::vector<uint16_t>& samples) {
  // Testing the sides first keeps a negative one from becoming a huge size_t.
  if (width <= 0 || height <= 0 || samples.size() != size_t(width) * size_t(height))
    throw ImageError(path + ": sample count does not match the image size");
  std::ofstream out(path, std::ios::binary);
  if (!out) throw ImageError(path + ": cannot create file: " + std::strerror(errno));
  out << "P5\n" << width << ' ' << height << "\n65535\n";
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {  // PGM samples are big-endian
    // 0x1234 goes out as 0x12, 0x34.
    bytes[2 * i] = uint8_t(samples[i] >> 8);
    bytes[2 * i + 1] = uint8_t(samples[i]);
  }
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw ImageError(path + ": cannot write file");
}

}  // namespace nesoria
