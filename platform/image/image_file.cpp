// Writing images: 8-bit colour PNG, 16-bit greyscale PNG and PGM, to a file or to memory.
#include "platform/image/image_file.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/files/atomic_file.h"

namespace nesoria {

namespace {

// Where libpng's bytes go: a file or a byte vector, and the first error it reports.
struct PngSink {
  std::FILE* file = nullptr;
  std::vector<uint8_t>* memory = nullptr;
  char error[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->error, sizeof sink->error, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (sink->file) {
    if (std::fwrite(data, 1, length, sink->file) != length) png_error(png, std::strerror(errno));
    return;
  }
  // png_error leaves by longjmp, which must not cross a catch block: the failure is only
  // noted inside it.
  bool outOfMemory = false;
  try {
    sink->memory->insert(sink->memory->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) png_error(png, "out of memory");
}

void OnPngFlush(png_structp png) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (sink->file) std::fflush(sink->file);
}

// What libpng turns the given rows into as it writes them, a row at a time: our bitmaps are
// blue first, our 16-bit samples in the machine's order, and whole copies of region-sized
// images would cost as much as their compression.
enum RowTransform : unsigned { kBgr = 1, kHostOrder16 = 2 };

// The part that libpng may leave by longjmp: only plain values live here.
bool WriteRows(png_structp png, png_infop info, PngSink& sink, int width, int height, int bitDepth,
               int colourType, unsigned transforms, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &sink, OnPngWrite, OnPngFlush);
  png_set_user_limits(png, cMaxPngSide, cMaxPngSide);
  // Exports of whole regions write images of tens of megabytes: zlib's fastest level costs a
  // third of the default's time for files 6 to 12 % larger. Colour pictures (noisy terrain
  // textures) gain next to nothing from trying every row filter, height maps do.
  png_set_compression_level(png, 1);
  if (colourType == PNG_COLOR_TYPE_RGB) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (transforms & kBgr) png_set_bgr(png);
  if ((transforms & kHostOrder16) && std::endian::native == std::endian::little) png_set_swap(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// Encodes rows (RGB or BGR triples, or 16-bit grey) into `sink`. libpng does not write to
// the rows, though its interface is not const.
void Encode(PngSink& sink, const std::string& name, int width, int height, int bitDepth,
            int colourType, unsigned transforms, std::vector<png_bytep>& rows) {
  if (width < 1 || height < 1 || width > cMaxPngSide || height > cMaxPngSide)
    throw ImageError(name + ": a PNG image needs 1 to " + std::to_string(cMaxPngSide) +
                     " pixels a side, got " + std::to_string(width) + " x " +
                     std::to_string(height));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  if (!png) throw ImageError(name + ": cannot start the PNG encoder");
  png_infop info = png_create_info_struct(png);
  const bool ok = info && WriteRows(png, info, sink, width, height, bitDepth, colourType,
                                    transforms, rows.data());
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) throw ImageError(name + ": cannot write PNG: " + sink.error);
}

void EncodeToFile(std::FILE* file, const std::string& name, int width, int height, int bitDepth,
                  int colourType, unsigned transforms, std::vector<png_bytep>& rows) {
  PngSink sink;
  sink.file = file;
  Encode(sink, name, width, height, bitDepth, colourType, transforms, rows);
}

// The bitmap's rows in the order the PNG shows them, top first.
std::vector<png_bytep> BitmapRows(const Bitmap24& bitmap, const std::string& name, PngTop top) {
  if (bitmap.Empty()) throw ImageError(name + ": cannot write an empty image");
  const int h = bitmap.Height();
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    rows[size_t(y)] =
        const_cast<png_bytep>(bitmap.ScanLine(top == PngTop::kFirstRow ? y : h - 1 - y));
  return rows;
}

// 16-bit samples as PNG and PGM store them: big-endian.
std::vector<uint8_t> BigEndianBytes(std::span<const uint16_t> samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    bytes[2 * i] = uint8_t(samples[i] >> 8);
    bytes[2 * i + 1] = uint8_t(samples[i]);
  }
  return bytes;
}

}  // namespace

void WritePng(std::FILE* file, const std::string& name, const Bitmap24& bitmap, PngTop top) {
  std::vector<png_bytep> rows = BitmapRows(bitmap, name, top);
  EncodeToFile(file, name, bitmap.Width(), bitmap.Height(), 8, PNG_COLOR_TYPE_RGB, kBgr, rows);
}

void SavePng(const std::string& path, const Bitmap24& bitmap, PngTop top) {
  // Checked first: an empty image leaves no file, not even a temporary one.
  BitmapRows(bitmap, path, top);
  WriteFileAtomically(path, [&](std::FILE* file) { WritePng(file, path, bitmap, top); });
}

std::vector<uint8_t> EncodePng(const Bitmap24& bitmap, const std::string& name, PngTop top) {
  std::vector<png_bytep> rows = BitmapRows(bitmap, name, top);
  std::vector<uint8_t> png;
  PngSink sink;
  sink.memory = &png;
  Encode(sink, name, bitmap.Width(), bitmap.Height(), 8, PNG_COLOR_TYPE_RGB, kBgr, rows);
  return png;
}

void WritePng16(std::FILE* file, const std::string& name, int width, int height,
                std::span<const uint16_t> samples) {
  if (width <= 0 || height <= 0 || samples.size() != size_t(width) * size_t(height))
    throw ImageError(name + ": sample count does not match the image size");
  std::vector<png_bytep> rows(size_t(height), nullptr);
  for (int y = 0; y < height; ++y)
    rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<uint16_t*>(samples.data()) +
                                                  size_t(y) * size_t(width));
  EncodeToFile(file, name, width, height, 16, PNG_COLOR_TYPE_GRAY, kHostOrder16, rows);
}

void WritePng8(std::FILE* file, const std::string& name, int width, int height, int channels,
               std::span<const uint8_t> values) {
  if (width <= 0 || height <= 0 || (channels != 1 && channels != 4) ||
      values.size() != size_t(width) * size_t(height) * size_t(channels))
    throw ImageError(name + ": value count does not match the image size");
  std::vector<png_bytep> rows(size_t(height), nullptr);
  for (int y = 0; y < height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(values.data()) + size_t(y) * size_t(width) * channels;
  EncodeToFile(file, name, width, height, 8,
               channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA, 0, rows);
}

void SavePng16(const std::string& path, int width, int height, std::span<const uint16_t> samples) {
  if (width <= 0 || height <= 0 || samples.size() != size_t(width) * size_t(height))
    throw ImageError(path + ": sample count does not match the image size");
  WriteFileAtomically(path,
                      [&](std::FILE* file) { WritePng16(file, path, width, height, samples); });
}

void WritePgm16(std::FILE* file, const std::string& name, int width, int height,
                std::span<const uint16_t> samples) {
  if (width <= 0 || height <= 0 || samples.size() != size_t(width) * size_t(height))
    throw ImageError(name + ": sample count does not match the image size");
  const std::string header =
      "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
  const std::vector<uint8_t> bytes = BigEndianBytes(samples);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
      std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    throw ImageError(name + ": cannot write file: " + std::strerror(errno));
}

void SavePgm16(const std::string& path, int width, int height, std::span<const uint16_t> samples) {
  if (width <= 0 || height <= 0 || samples.size() != size_t(width) * size_t(height))
    throw ImageError(path + ": sample count does not match the image size");
  WriteFileAtomically(path,
                      [&](std::FILE* file) { WritePgm16(file, path, width, height, samples); });
}

}  // namespace nesoria
