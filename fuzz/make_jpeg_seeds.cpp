// make_jpeg_seeds <dir>: writes the seed corpus of the JPEG fuzz target into <dir>. The seeds
// are small crops and downscales of our own seven texture images (tools/texture_images.h),
// encoded with libjpeg in the ways a decoder must handle (colour, greyscale, CMYK and YCCK,
// progressive, arithmetic, restart markers, full-resolution chroma), plus broken copies of
// them: truncated, bytes flipped, marker segments cut or doubled, junk after the end. The
// output is the same on every run, so a fuzzing session starts from a known corpus.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it uses FILE

#include "platform/image/bitmap.h"
#include "tools/texture_images.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const cImageNames[] = {"forest",   "sea",   "snow",     "rock",
                                   "darksoil", "grass", "lightsand"};

struct EncodeSettings {
  const char* name;
  int quality = 75;
  J_COLOR_SPACE input = JCS_RGB;       // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK samples
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default for the input
  bool progressive = false;
  bool arithmetic = false;
  bool optimize = false;
  bool fullChroma = false;  // 4:4:4 instead of libjpeg's 4:2:0
  int restartRows = 0;
};

struct ErrorJump {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void OnEncodeError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

// The image's samples in the components `space` takes.
Bytes Samples(const Bitmap24& image, J_COLOR_SPACE space) {
  Bytes out;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const Color32 c = image.Pixel(x, y);
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      if (space == JCS_GRAYSCALE) {
        out.push_back(uint8_t((r * 77 + g * 150 + b * 29) >> 8));
      } else if (space == JCS_CMYK) {
        const int k = 255 - std::max({r, g, b});
        const int scale = 255 - k;
        const auto ink = [&](int v) { return uint8_t(scale ? (scale - v) * 255 / scale : 0); };
        out.insert(out.end(), {ink(r), ink(g), ink(b), uint8_t(k)});
      } else {
        out.insert(out.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
      }
    }
  return out;
}

// Encodes into `out`; false when libjpeg refuses the settings. Only trivially destructible
// locals live in this frame, since libjpeg leaves it by longjmp.
bool EncodeInto(const Bytes& samples, int width, int height, const EncodeSettings& s,
                unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct cinfo;
  ErrorJump err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnEncodeError;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  const int components = s.input == JCS_GRAYSCALE ? 1 : s.input == JCS_CMYK ? 4 : 3;
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = s.input;
  jpeg_set_defaults(&cinfo);
  if (s.stored != JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, s.stored);
  jpeg_set_quality(&cinfo, s.quality, TRUE);
  if (s.progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = s.arithmetic ? TRUE : FALSE;
  cinfo.optimize_coding = s.optimize ? TRUE : FALSE;
  cinfo.restart_in_rows = s.restartRows;
  if (s.fullChroma)
    for (int i = 0; i < cinfo.num_components; ++i)
      cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(&samples[size_t(cinfo.next_scanline) * size_t(width) * components]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

Bytes Encode(const Bitmap24& image, const EncodeSettings& s) {
  const Bytes samples = Samples(image, s.input);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = EncodeInto(samples, image.Width(), image.Height(), s, &buffer, &size);
  Bytes out;
  if (ok) out.assign(buffer, buffer + size);
  std::free(buffer);  // jpeg_mem_dest's buffer is the caller's, allocated with malloc
  return out;
}

Bitmap24 Crop(const Bitmap24& image, int x0, int y0, int w, int h) {
  Bitmap24 out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.SetPixel(x, y, image.Pixel((x0 + x) % image.Width(), (y0 + y) % image.Height()));
  return out;
}

// A box filter down to `size` x `size` (the source is a whole multiple of it).
Bitmap24 Downscale(const Bitmap24& image, int size) {
  const int f = image.Width() / size;
  Bitmap24 out(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < f; ++dy)
        for (int dx = 0; dx < f; ++dx) {
          const Color32 c = image.Pixel(x * f + dx, y * f + dy);
          r += GetRValue(c);
          g += GetGValue(c);
          b += GetBValue(c);
        }
      const int n = f * f;
      out.SetPixel(x, y, RGB(uint8_t(r / n), uint8_t(g / n), uint8_t(b / n)));
    }
  return out;
}

// A marker segment: its 0xFF byte, its length including the marker, and the marker code.
struct Segment {
  size_t start = 0, length = 0;
  uint8_t marker = 0;
};

// The segments from SOI up to and including the first SOS (its header only), and EOI.
std::vector<Segment> Segments(const Bytes& jpeg) {
  std::vector<Segment> out;
  size_t p = 2;  // after SOI
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
    const uint8_t marker = jpeg[p + 1];
    const size_t length = 2 + (size_t(jpeg[p + 2]) << 8 | jpeg[p + 3]);
    out.push_back({p, length, marker});
    p += length;
    if (marker == 0xDA) break;
  }
  if (jpeg.size() >= 2) out.push_back({jpeg.size() - 2, 2, 0xD9});
  return out;
}

const Segment* Find(const std::vector<Segment>& segments, uint8_t marker) {
  for (const Segment& s : segments)
    if (s.marker == marker) return &s;
  return nullptr;
}

// A fixed stream of numbers, so the broken seeds are the same on every run.
uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

struct Breakage {
  const char* name;
  // Empty when the breakage does not apply to this file.
  Bytes (*make)(const Bytes& good, const std::vector<Segment>& segments, uint32_t seed);
};

Bytes CutSegment(const Bytes& good, const std::vector<Segment>& segments, uint8_t marker) {
  const Segment* s = Find(segments, marker);
  if (!s) return {};
  Bytes out(good.begin(), good.begin() + std::ptrdiff_t(s->start));
  out.insert(out.end(), good.begin() + std::ptrdiff_t(s->start + s->length), good.end());
  return out;
}

Bytes DoubleSegment(const Bytes& good, const std::vector<Segment>& segments, uint8_t marker) {
  const Segment* s = Find(segments, marker);
  if (!s) return {};
  Bytes out(good.begin(), good.begin() + std::ptrdiff_t(s->start + s->length));
  out.insert(out.end(), good.begin() + std::ptrdiff_t(s->start), good.end());
  return out;
}

const Breakage cBreakages[] = {
    {"half", [](const Bytes& g, const std::vector<Segment>&,
                uint32_t) { return Bytes(g.begin(), g.begin() + std::ptrdiff_t(g.size() / 2)); }},
    {"header-only",
     [](const Bytes& g, const std::vector<Segment>& s, uint32_t) {
       const Segment* sos = Find(s, 0xDA);
       return sos ? Bytes(g.begin(), g.begin() + std::ptrdiff_t(sos->start + sos->length))
                  : Bytes{};
     }},
    {"no-eoi", [](const Bytes& g, const std::vector<Segment>&,
                  uint32_t) { return Bytes(g.begin(), g.end() - 2); }},
    {"flipped-data",
     [](const Bytes& g, const std::vector<Segment>& s, uint32_t seed) {
       const Segment* sos = Find(s, 0xDA);
       if (!sos) return Bytes{};
       Bytes out = g;
       const size_t from = sos->start + sos->length, span = g.size() - 2 - from;
       for (int i = 0; i < 3 && span > 0; ++i)
         out[from + Next(seed) % span] ^= uint8_t(1 + Next(seed) % 255);
       return out;
     }},
    {"flipped-header",
     [](const Bytes& g, const std::vector<Segment>& s, uint32_t seed) {
       const Segment* sos = Find(s, 0xDA);
       if (!sos) return Bytes{};
       Bytes out = g;
       const size_t p = 2 + Next(seed) % (sos->start - 2);
       out[p] ^= uint8_t(1u << (Next(seed) % 8));
       return out;
     }},
    {"cut-dqt", [](const Bytes& g, const std::vector<Segment>& s,
                   uint32_t) { return CutSegment(g, s, 0xDB); }},
    {"cut-dht", [](const Bytes& g, const std::vector<Segment>& s,
                   uint32_t) { return CutSegment(g, s, 0xC4); }},
    {"cut-sof",
     [](const Bytes& g, const std::vector<Segment>& s, uint32_t) {
       for (uint8_t m : {0xC0, 0xC1, 0xC2, 0xC9, 0xCA})
         if (Find(s, m)) return CutSegment(g, s, m);
       return Bytes{};
     }},
    {"double-sof",
     [](const Bytes& g, const std::vector<Segment>& s, uint32_t) {
       for (uint8_t m : {0xC0, 0xC1, 0xC2, 0xC9, 0xCA})
         if (Find(s, m)) return DoubleSegment(g, s, m);
       return Bytes{};
     }},
    {"double-dht", [](const Bytes& g, const std::vector<Segment>& s,
                      uint32_t) { return DoubleSegment(g, s, 0xC4); }},
    {"double-sos", [](const Bytes& g, const std::vector<Segment>& s,
                      uint32_t) { return DoubleSegment(g, s, 0xDA); }},
    {"junk-after-eoi",
     [](const Bytes& g, const std::vector<Segment>&, uint32_t seed) {
       Bytes out = g;
       for (int i = 0; i < 64; ++i)
         out.push_back(uint8_t(Next(seed)));
       return out;
     }},
};

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int Run(const fs::path& dir) {
  fs::create_directories(dir);
  // Old seeds go: the corpus is exactly what this program writes.
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".jpg") fs::remove(entry.path());

  // How each image is cut down (a crop at an odd spot, or a downscale of the whole) and encoded.
  struct Variant {
    int width, height;
    bool crop;
    EncodeSettings settings;
  };
  const Variant variants[] = {
      {32, 32, false, {.name = "colour", .quality = 75}},
      {16, 16, true, {.name = "444", .quality = 95, .fullChroma = true}},
      {64, 64, false, {.name = "progressive", .quality = 50, .progressive = true}},
      {8, 8, false, {.name = "grey", .quality = 90, .input = JCS_GRAYSCALE}},
      {24, 40, true, {.name = "cmyk", .quality = 75, .input = JCS_CMYK}},
      {17, 9, true, {.name = "ycck", .quality = 60, .input = JCS_CMYK, .stored = JCS_YCCK}},
      {16, 16, false, {.name = "arithmetic", .quality = 75, .arithmetic = true}},
      {32, 32, false, {.name = "restarts", .quality = 85, .optimize = true, .restartRows = 1}},
      {64,
       64,
       false,
       {.name = "grey-progressive", .quality = 30, .input = JCS_GRAYSCALE, .progressive = true}},
  };
  int written = 0;
  for (size_t i = 0; i < kTextureImageFiles.size(); ++i) {
    const Bitmap24 full = MakeTextureImage(kTextureImageFiles[i].image);
    for (size_t v = 0; v < std::size(variants); ++v) {
      const Variant& variant = variants[v];
      const Bitmap24 image = variant.crop ? Crop(full, int(i) * 37 + 5, int(i) * 23 + 11,
                                                 variant.width, variant.height)
                                          : Downscale(full, variant.width);
      const Bytes good = Encode(image, variant.settings);
      if (good.empty()) continue;  // libjpeg without this feature
      const std::string stem = std::string(cImageNames[i]) + "-" + variant.settings.name + "-" +
                               std::to_string(variant.width) + "x" + std::to_string(variant.height);
      Write(dir / (stem + ".jpg"), good);
      ++written;
      // Each image breaks a few of its files, each in a different way, so every breakage
      // meets several encodings.
      const std::vector<Segment> segments = Segments(good);
      for (size_t b = 0; b < std::size(cBreakages); ++b) {
        if ((b + i) % std::size(variants) != v && (b + i + 4) % std::size(variants) != v) continue;
        const Bytes broken = cBreakages[b].make(good, segments, uint32_t(i * 131 + v * 17 + b));
        if (broken.empty()) continue;
        Write(dir / (stem + "-" + cBreakages[b].name + ".jpg"), broken);
        ++written;
      }
    }
  }
  std::printf("make_jpeg_seeds: %d seeds in %s\n", written, dir.string().c_str());
  return 0;
}

}  // namespace
}  // namespace nesoria

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_jpeg_seeds <output directory>\n");
    return 1;
  }
  try {
    return nesoria::Run(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_jpeg_seeds: %s\n", e.what());
    return 1;
  }
}
