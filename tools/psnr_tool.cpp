// nesoria_psnr: how far apart two screenshots of the same view are, in decibels of peak
// signal-to-noise ratio (tools/image_compare.h), for comparing the terrain's detail levels:
//
//   nesoria_psnr full.png min.png --ignore-bottom 25 [--steady full-again.png]
//
// prints "PSNR 41.37 dB" ("PSNR inf dB" for equal pictures). With --steady, a second picture
// taken like the first, only the pixels that hold still between the two are compared: the sea
// moves with the clock, so two runs never show the same waves. Reads PNG (and the other formats
// stb_image reads) through Debian's libstb.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "archipelago/version.h"
#include "platform/cli/command_line.h"
#include "tools/image_compare.h"

namespace {

// The picture at `path`, or an empty bitmap when it cannot be read.
nesoria::Bitmap24 Load(const std::string& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!rgb) return {};
  nesoria::Bitmap24 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = rgb + (size_t(y) * size_t(w) + size_t(x)) * 3;
      b.SetPixel(x, y, nesoria::RGB(p[0], p[1], p[2]));
    }
  stbi_image_free(rgb);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::string first, second, steady;
  int ignoreBottom = 0;
  CLI::App app{"Peak signal-to-noise ratio of two pictures of the same size, in dB.",
               "nesoria_psnr"};
  nesoria::SetUpCommandLine(app, std::string("nesoria_psnr ") + nesoria::cNesoriaVersion);
  app.add_option("A", first, "the first picture")->required();
  app.add_option("B", second, "the second picture")->required();
  app.add_option("--ignore-bottom", ignoreBottom,
                 "rows at the bottom left out of the comparison (the program's bar: 25)")
      ->type_name("ROWS")
      ->check(CLI::Range(0, 1000000));
  app.add_option("--steady", steady,
                 "a second picture taken like A: only the pixels A and it agree on are compared "
                 "(what moves by itself between two pictures, the animated sea, is left out)")
      ->type_name("A2");
  if (const std::optional<int> status = nesoria::ParseCommandLine(
          app, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr))
    return *status;

  const nesoria::Bitmap24 a = Load(first), b = Load(second);
  const nesoria::Bitmap24 again = steady.empty() ? nesoria::Bitmap24() : Load(steady);
  for (const auto& [image, path] :
       {std::pair{&a, &first}, std::pair{&b, &second}, std::pair{&again, &steady}})
    if (image->Empty() && !path->empty()) {
      std::cerr << "nesoria_psnr: cannot read " << *path << ": " << stbi_failure_reason() << "\n";
      return 1;
    }
  try {
    const double db = steady.empty() ? nesoria::Psnr(a, b, ignoreBottom)
                                     : nesoria::PsnrWhereSteady(a, again, b, ignoreBottom);
    if (std::isinf(db))
      std::printf("PSNR inf dB");
    else
      std::printf("PSNR %.2f dB", db);
    if (!steady.empty())
      std::printf(" over the %.1f %% of the pixels that hold still",
                  100 * nesoria::SteadyShare(a, again, ignoreBottom));
    std::printf("\n");
  } catch (const std::exception& e) {
    std::cerr << "nesoria_psnr: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
