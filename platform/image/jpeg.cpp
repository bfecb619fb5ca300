// libjpeg reports errors through a callback that must not return; we leave the decoder
// with longjmp to a point in the same function, so only C frames are skipped. After a
// longjmp, a local of the function that called setjmp is indeterminate if it changed in
// between, so libjpeg's objects live in the caller's frame and reach that function by a
// pointer that never changes.
#include "platform/image/jpeg.h"

#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace nesoria {

namespace {

// Refuse images whose pixels alone would take more than ~200 MB.
constexpr uint64_t cMaxPixels = 64ull * 1024 * 1024;
// The largest file such an image can come in. libjpeg-turbo bounds an encoded image at 6
// bytes a pixel for three full-resolution components (tjBufSize); four (CMYK) make 8.
// Markers (colour profiles, Exif, thumbnails) get 16 MB more.
constexpr uint64_t cMaxFileBytes = cMaxPixels * 8 + (16ull << 20);

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (premature end of data, corrupt segments) mean the picture is incomplete:
// treat them as errors rather than accept grey fill.
void OnMessage(j_common_ptr cinfo, int msgLevel) {
  if (msgLevel < 0) OnError(cinfo);
}

void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x) {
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

// One decode's libjpeg state, in the caller's frame (see the top of the file).
struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  bool created = false;
};

// Decodes into *bitmap using *row as scratch. Returns nullptr on success or the cause of
// failure (a libjpeg message in err.message, or a fixed text). Only trivially destructible
// locals live in this frame, so the longjmp from libjpeg skips nothing that needs cleanup,
// and none of them is read after it.
const char* DecodeInto(const unsigned char* data, size_t size, Bitmap24* bitmap,
                       std::vector<uint8_t>* row, Decoder* d) {
  jpeg_decompress_struct* const cinfo = &d->cinfo;
  cinfo->err = jpeg_std_error(&d->err.pub);
  d->err.pub.error_exit = OnError;
  d->err.pub.emit_message = OnMessage;
  d->err.message[0] = 0;
  if (setjmp(d->err.jump)) {
    if (d->created) jpeg_destroy_decompress(cinfo);
    return d->err.message;
  }
  jpeg_create_decompress(cinfo);
  d->created = true;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);

  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(cinfo);
  const uint64_t pixels = uint64_t(cinfo->output_width) * cinfo->output_height;
  if (pixels == 0 || pixels > cMaxPixels) {
    jpeg_destroy_decompress(cinfo);
    return pixels == 0 ? "image has no pixels" : "image is too large";
  }
  jpeg_start_decompress(cinfo);
  *bitmap = Bitmap24(int(cinfo->output_width), int(cinfo->output_height));
  row->resize(size_t(cinfo->output_width) * cinfo->output_components);
  while (cinfo->output_scanline < cinfo->output_height) {
    const int y = int(cinfo->output_scanline);
    JSAMPROW target = cmyk ? row->data() : bitmap->ScanLine(y);
    jpeg_read_scanlines(cinfo, &target, 1);
    if (cmyk) CmykToBgr(row->data(), bitmap->ScanLine(y), bitmap->Width(), cinfo->saw_Adobe_marker);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return nullptr;
}

// One encode's libjpeg state, in the caller's frame.
struct Encoder {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  bool created = false;
};

// Encodes `bitmap` into `file`. Returns nullptr on success or libjpeg's message; the same
// rules for the frame as DecodeInto.
const char* EncodeInto(std::FILE* file, const Bitmap24& bitmap, int quality, Encoder* e) {
  jpeg_compress_struct* const cinfo = &e->cinfo;
  cinfo->err = jpeg_std_error(&e->err.pub);
  e->err.pub.error_exit = OnError;
  e->err.message[0] = 0;
  if (setjmp(e->err.jump)) {
    if (e->created) jpeg_destroy_compress(cinfo);
    return e->err.message;
  }
  jpeg_create_compress(cinfo);
  e->created = true;
  jpeg_stdio_dest(cinfo, file);
  cinfo->image_width = JDIMENSION(bitmap.Width());
  cinfo->image_height = JDIMENSION(bitmap.Height());
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bitmap.ScanLine(int(cinfo->next_scanline)));
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
  return nullptr;
}

std::string TooLarge(const std::string& path) {
  return path + ": file too large for a JPEG image of at most 64 Mpixel (over " +
         std::to_string(cMaxFileBytes >> 20) + " MB)";
}

}  // namespace

Bitmap24 DecodeJpeg(const unsigned char* data, size_t size, const std::string& name) {
  if (size == 0) throw ImageError(name + ": empty file, not a JPEG image");
  Bitmap24 bitmap;
  std::vector<uint8_t> row;
  Decoder decoder;
  if (const char* cause = DecodeInto(data, size, &bitmap, &row, &decoder))
    throw ImageError(name + ": cannot decode JPEG image: " + cause);
  return bitmap;
}

Bitmap24 LoadJPGtexture(const std::string& path) {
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
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw ImageError(path + ": cannot create file: " + std::strerror(errno));
  Encoder encoder;
  if (const char* cause = EncodeInto(file, bitmap, quality, &encoder)) {
    const std::string message = path + ": cannot encode JPEG image: " + cause;
    std::fclose(file);
    throw ImageError(message);
  }
  const bool failed = std::fclose(file) != 0;
  if (failed) throw ImageError(path + ": cannot write file");
}

}  // namespace nesoria
