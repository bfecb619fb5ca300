// libFuzzer target: LoadJPGtexture, the program's way in for its texture images, on arbitrary
// bytes. Each input is written to an in-memory file (memfd) and read back through its
// /proc/self/fd path, so the real file path of the loader runs without touching the disk.
// An input must give a bitmap or an ImageError; any other exception aborts, and crashes,
// leaks and sanitizer reports are findings by themselves.
//
// libjpeg-turbo comes from the system and is not instrumented, so coverage alone would only
// see our thin wrapper. The target therefore tells libFuzzer, through its extra counters,
// which header features an input has and which failure it ended in: inputs that reach new
// parts of the decoder then count as new.
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <jpeglib.h>  // after <cstdio>: it uses FILE

#include "fuzz/fuzz_input.h"
#include "platform/image/jpeg.h"

namespace nesoria {
namespace {

// libFuzzer reads this section as coverage counters of its own, cleared before each input.
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t gHints[1024];

void Hint(uint32_t kind, uint32_t value) {
  gHints[(kind * 131u + value * 7919u) % sizeof gHints] = 1;
}

// The in-memory file and its path, made once per process.
struct MemoryFile {
  MemoryFile() {
    fd = memfd_create("jpeg_input", MFD_CLOEXEC);
    if (fd < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  void Fill(const uint8_t* data, size_t size) const {
    if (ftruncate(fd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
      if (n <= 0) std::abort();
      done += size_t(n);
    }
  }
  int fd = -1;
  std::string path;
};

struct HeaderJump {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void OnHeaderError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<HeaderJump*>(cinfo->err)->jump, 1);
}

void OnHeaderMessage(j_common_ptr, int) {}

// Reads the header on its own and hints at what it holds. Only trivially destructible
// locals here: libjpeg leaves by longjmp.
void HintHeader(const uint8_t* data, size_t size) {
  if (size == 0) return;
  jpeg_decompress_struct cinfo;
  HeaderJump err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnHeaderError;
  err.pub.emit_message = OnHeaderMessage;
  if (setjmp(err.jump)) {
    Hint(1, uint32_t(err.pub.msg_code));
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  Hint(2, uint32_t(cinfo.num_components));
  Hint(3, uint32_t(cinfo.jpeg_color_space));
  Hint(4, uint32_t(cinfo.progressive_mode) | uint32_t(cinfo.arith_code) << 1 |
              uint32_t(cinfo.restart_interval != 0) << 2 | uint32_t(cinfo.saw_JFIF_marker) << 3 |
              uint32_t(cinfo.saw_Adobe_marker) << 4 | uint32_t(cinfo.Adobe_transform) << 5);
  for (int i = 0; i < cinfo.num_components && i < 4; ++i)
    Hint(5 + uint32_t(i),
         uint32_t(cinfo.comp_info[i].h_samp_factor * 8 + cinfo.comp_info[i].v_samp_factor));
  Hint(9, uint32_t(cinfo.data_precision));
  jpeg_destroy_decompress(&cinfo);
}

uint32_t Log2(uint32_t v) {
  uint32_t n = 0;
  while (v >>= 1)
    ++n;
  return n;
}

}  // namespace
}  // namespace nesoria

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nesoria;
  static const MemoryFile file;
  file.Fill(data, size);
  HintHeader(data, size);
  return RunInput([&] {
    try {
      const Bitmap24 bitmap = LoadJPGtexture(file.path);
      const uint64_t pixels = uint64_t(bitmap.Width()) * uint64_t(bitmap.Height());
      if (bitmap.Empty() || pixels > 64ull * 1024 * 1024 || bitmap.Bytes().size() != pixels * 3)
        Finding("bitmap of %d x %d pixels in %zu bytes", bitmap.Width(), bitmap.Height(),
                bitmap.Bytes().size());
      Hint(10, Log2(uint32_t(bitmap.Width())) * 32 + Log2(uint32_t(bitmap.Height())));
    } catch (const ImageError& e) {
      // "path: cause": the cause tells the failures apart (libjpeg's message, or ours).
      const std::string message = e.what();
      if (message.rfind(file.path, 0) != 0)
        Finding("ImageError does not name the file: %s", e.what());
      Hint(11, uint32_t(std::hash<std::string>{}(message.substr(file.path.size())) % 97));
    }
  });
}
