// make_textures <outdir>: writes the seven texture images the program loads at start-up into
// <outdir>. Run by the build; prints one line and exits 1 when a file cannot be written.
#include <cstdio>
#include <exception>

#include "tools/texture_images.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_textures <output directory>\n");
    return 1;
  }
  try {
    nesoria::WriteTextureImages(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_textures: %s\n", e.what());
    return 1;
  }
  return 0;
}
