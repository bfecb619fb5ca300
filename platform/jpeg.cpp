// JPEG files through TurboJPEG, libjpeg-turbo's own API, which reports failures as strings.
#include "platform/jpeg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <turbojpeg.h>

namespace nesoria {

namespace {

// Refuse images whose pixels alone would take more than ~200 MB.
constexpr uint64_t cMaxPixels = 64ull * 1024 * 1024;
// The largest file such an image can come in. libjpeg-turbo bounds an encoded image at 6
// bytes a pixel for three full-resolution components (tjBufSize); four (CMYK) make 8.
// Markers (colour profiles, Exif, thumbnails) get 16 MB more.
constexpr uint64_t cMaxFileBytes = cMaxPixels * 8 + (16ull << 20);

struct HandleDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

struct BufferDeleter {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// Whether an Adobe APP14 marker comes before the first scan, as libjpeg reads it (at least
// 12 bytes of data starting "Adobe"): Adobe's CMYK is stored inverted. Only well-formed
// marker sequences matter here; the decoder refuses the others.
bool HasAdobeMarker(const unsigned char* data, size_t size) {
  size_t p = 2;  // after SOI
  while (p + 4 <= size && data[p] == 0xFF) {
    const unsigned char marker = data[p + 1];
    if (marker == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;          // SOS, EOI
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // RSTn, TEM: no length
      p += 2;
      continue;
    }
    const size_t length = size_t(data[p + 2]) << 8 | data[p + 3];
    if (marker == 0xEE && length >= 2 + 12 && p + 4 + 5 <= size &&
        std::memcmp(data + p + 4, "Adobe", 5) == 0)
      return true;
    p += 2 + length;
  }
  return false;
}

void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, size_t pixels, bool inverted) {
  for (size_t x = 0; x < pixels; ++x) {
    unsigned c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgr[3 * x + 0] = uint8_t((y * k + 127) / 255);
    bgr[3 * x + 1] = uint8_t((m * k + 127) / 255);
    bgr[3 * x + 2] = uint8_t((c * k + 127) / 255);
  }
}

std::string TooLarge(const std::string& path) {
  return path + ": file too large for a JPEG image of at most 64 Mpixel (over " +
         std::to_string(cMaxFileBytes >> 20) + " MB)";
}

}  // namespace

Bitmap24 DecodeJpeg(const unsigned char* data, size_t size, const std::string& name) {
  if (size == 0) throw ImageError(name + ": empty file, not a JPEG image");
  const Handle decoder(tjInitDecompress());
  const auto fail = [&](const char* cause) {
    return ImageError(name + ": cannot decode JPEG image: " + cause);
  };
  if (!decoder) throw fail(tjGetErrorStr2(nullptr));
  int width = 0, height = 0, subsampling = 0, colourSpace = 0;
  if (tjDecompressHeader3(decoder.get(), data, static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colourSpace) != 0)
    throw fail(tjGetErrorStr2(decoder.get()));
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  if (width <= 0 || height <= 0) throw fail("image has no pixels");
  if (pixels > cMaxPixels) throw fail("image is too large");

  // libjpeg-turbo turns no CMYK into RGB: it hands out CMYK, converted here.
  const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
  Bitmap24 bitmap(width, height, Bitmap24::Uninitialised{});
  std::vector<uint8_t> samples(cmyk ? size_t(pixels) * 4 : 0);
  // Warnings (premature end of data, corrupt segments) mean the picture is incomplete: they
  // stop the decoder rather than leave grey fill.
  if (tjDecompress2(decoder.get(), data, static_cast<unsigned long>(size),
                    cmyk ? samples.data() : bitmap.ScanLine(0), width, 0, height,
                    cmyk ? TJPF_CMYK : TJPF_BGR, TJFLAG_STOPONWARNING) != 0)
    throw fail(tjGetErrorStr2(decoder.get()));
  if (cmyk)
    CmykToBgr(samples.data(), bitmap.ScanLine(0), size_t(pixels),
              colourSpace == TJCS_YCCK || HasAdobeMarker(data, size));
  return bitmap;
}

Bitmap24 LoadJpegFile(const std::string& path) {
  // Read with stdio, not a stream: a stream's buffer throws its own exception on a read error
  // (a directory in place of the file, an I/O error), which would not name the file.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw ImageError(path + ": cannot open file: " + std::strerror(errno));
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
      uint64_t(info.st_size) > cMaxFileBytes) {
    std::fclose(file);
    throw ImageError(TooLarge(path));
  }
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  size_t n = 0;
  bool tooLarge = false;
  // What is not a regular file (a pipe, a device) has no size to look at first.
  while (!tooLarge && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
    tooLarge = bytes.size() > cMaxFileBytes;
  }
  const int readError = !tooLarge && std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (tooLarge) throw ImageError(TooLarge(path));
  if (readError) throw ImageError(path + ": cannot read file: " + std::strerror(readError));
  return DecodeJpeg(bytes.data(), bytes.size(), path);
}

void SaveJpegFile(const std::string& path, const Bitmap24& bitmap, int quality) {
  if (bitmap.Empty()) throw ImageError(path + ": cannot write an empty image");
  const Handle encoder(tjInitCompress());
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // 4:2:0 and the accurate DCT, as libjpeg's defaults; TurboJPEG would take the fast DCT
  // below quality 96.
  const int failed = !encoder || tjCompress2(encoder.get(), bitmap.ScanLine(0), bitmap.Width(), 0,
                                             bitmap.Height(), TJPF_BGR, &out, &outSize, TJSAMP_420,
                                             quality < 1     ? 1
                                             : quality > 100 ? 100
                                                             : quality,
                                             TJFLAG_ACCURATEDCT);
  const std::unique_ptr<unsigned char, BufferDeleter> encoded(out);
  if (failed)
    throw ImageError(path + ": cannot encode JPEG image: " + tjGetErrorStr2(encoder.get()));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw ImageError(path + ": cannot create file: " + std::strerror(errno));
  const bool written = std::fwrite(out, 1, outSize, file) == outSize;
  if (std::fclose(file) != 0 || !written) throw ImageError(path + ": cannot write file");
}

}  // namespace nesoria
