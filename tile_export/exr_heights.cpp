// Heights as a 32-bit float OpenEXR image, one channel, in world units.
#include "tile_export/exr_heights.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/files/atomic_file.h"

namespace nesoria {

namespace {

// OpenEXR's output stream over an open file, so that the file can be a temporary one.
class FileStream : public Imf::OStream {
public:
  FileStream(std::FILE* file, const std::string& name) : Imf::OStream(name.c_str()), file_(file) {}
  // A short count from fwrite is the only sign of failure here, so it is turned into an exception
  // that carries errno's text.
  void write(const char c[], int n) override {
    if (std::fwrite(c, 1, size_t(n), file_) != size_t(n))
      throw FileWriteError("cannot write " + std::string(fileName()) + ": " + std::strerror(errno));
  }
  uint64_t tellp() override { return uint64_t(std::ftell(file_)); }
  // Needed because OpenEXR goes back, once the pixels are written, to fill in its table of line
  // offsets; the file must therefore be seekable.
  void seekp(uint64_t pos) override {
    if (std::fseek(file_, long(pos), SEEK_SET) != 0)
      throw FileWriteError("cannot write " + std::string(fileName()) + ": " + std::strerror(errno));
  }

private:
  // Borrowed: nothing here closes it, so the caller keeps it open until WriteHeightsExr returns.
  std::FILE* file_;
};

}  // namespace

void WriteHeightsExr(std::FILE* file, const std::string& name, const HeightGrid& grid,
                     double worldPerInternal) {
  const int32_t w = grid.width, h = grid.height;
  std::vector<float> pixels(size_t(w) * size_t(h));
  // The grid starts with its southernmost row, so rows are flipped: with h = 3, image row 0 reads
  // y = 2 and row 2 reads y = 0.
  for (int32_t row = 0; row < h; ++row)  // north first
    for (int32_t x = 0; x < w; ++x)
      pixels[size_t(row) * size_t(w) + size_t(x)] =
          float(double(grid.At(x, h - 1 - row)) * worldPerInternal);
  // Must outlive `out`, which keeps a reference to it and still writes through it when destroyed
  // at the end of the try block.
  FileStream stream(file, name);
  try {
    Imf::Header header(w, h);
    header.compression() = Imf::ZIP_COMPRESSION;
    header.channels().insert("Y", Imf::Channel(Imf::FLOAT));
    Imf::OutputFile out(stream, header);
    Imf::FrameBuffer frame;
    // The slice points into `pixels` without copying, and its strides are in bytes: with w = 3,
    // sample (2, 1) lies at 2 * 4 + 1 * 12 = 20, which is pixels[5].
    frame.insert("Y", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(pixels.data()), sizeof(float),
                                 sizeof(float) * size_t(w)));
    out.setFrameBuffer(frame);
    out.writePixels(h);
  } catch (const FileWriteError&) {
    // Passed on unchanged, as its text already names the file and the cause; the handler below
    // gives other exceptions the same type.
    throw;
  } catch (const std::exception& e) {
    throw FileWriteError("cannot write " + name + ": " + e.what());
  }
}

}  // namespace nesoria
