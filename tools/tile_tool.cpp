// nesoria_tile: generates one land tile without a window, through the archipelago itself at
// the program's settings, and writes its height map as a 16-bit greyscale PGM, its raw
// heights as 32-bit floats, and its texture as a PNG. Given a grid position it builds exactly
// the tile the program builds there (in world 0, or in the world --world names); given a
// seed, the tile that seed grows into.
// Exit status: 0 done (also for a position of open sea), 1 an error, 2 bad options.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/land_cover_painter.h"
#include "platform/image_file.h"
#include "platform/material_library.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/texture_synthesis.h"
#include "terrain/terrain_renderer.h"
#include "tools/cover_painter.h"

namespace nesoria {
namespace {

enum class Painter { kUnset, kProgram, kDefault, kCover };

struct ToolOptions {
  int32_t seed = 0;  // the tile seed
  bool seedGiven = false;
  int32_t world = 0;  // the world seed, with a grid position
  bool worldGiven = false;
  bool at = false;  // a grid position was given: its seed and its name
  int32_t gridX = 0, gridZ = 0;
  std::string heightsFile;
  std::string rawFile;
  std::string textureFile;
  Painter painter = Painter::kUnset;
  std::string imagesDir = ".";
  bool help = false;
};

// A bad command line: one line on the error output, exit status 2.
struct UsageError {
  std::string message;
};

int32_t ParseInt32(const std::string& option, const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw UsageError{option + ": '" + text + "' is not a 32-bit integer"};
  return value;
}

struct OptionSpec {
  const char* name;
  const char* argument;  // nullptr for a flag
  const char* help;
  std::function<void(ToolOptions&, const std::string&)> apply;
};

const std::vector<OptionSpec>& Options() {
  static const std::vector<OptionSpec> options = {
      {"--seed", "N",
       "tile seed (32-bit integer, default 0), as the archipelago derives it from the grid "
       "position",
       [](ToolOptions& o, const std::string& v) {
         o.seed = ParseInt32("--seed", v);
         o.seedGiven = true;
       }},
      {"--world", "N",
       "world seed (32-bit integer, default 0, the program's --seed), with --at: the tile of "
       "that world",
       [](ToolOptions& o, const std::string& v) {
         o.world = ParseInt32("--world", v);
         o.worldGiven = true;
       }},
      {"--at", "X,Z",
       "grid position of the land tile: exactly the tile the program builds there (its seed "
       "comes from the position; open sea is reported as such)",
       [](ToolOptions& o, const std::string& v) {
         const size_t comma = v.find(',');
         if (comma == std::string::npos) throw UsageError{"--at: '" + v + "' is not X,Z"};
         o.gridX = ParseInt32("--at", v.substr(0, comma));
         o.gridZ = ParseInt32("--at", v.substr(comma + 1));
         o.at = true;
       }},
      {"--heights", "FILE.pgm",
       "write the height map, (Size+1) x (Size+1) points, as a 16-bit greyscale PGM",
       [](ToolOptions& o, const std::string& v) { o.heightsFile = v; }},
      {"--raw", "FILE.f32",
       "write the heights after the last shaping step, internal units (128 per property "
       "unit), as little-endian 32-bit floats: 129 x 129 values, first map index outer",
       [](ToolOptions& o, const std::string& v) { o.rawFile = v; }},
      {"--texture", "FILE.png",
       "write the whole texture, assembled from the tile bitmaps, as a PNG",
       [](ToolOptions& o, const std::string& v) { o.textureFile = v; }},
      {"--painter", "program|default|cover",
       "land-cover painter: the program's own (needs the seven images, see --images; the "
       "default with --at), the built-in one (blue up to the sea level, green above; the "
       "default otherwise), or a height and slope painter of this tool",
       [](ToolOptions& o, const std::string& v) {
         if (v == "program")
           o.painter = Painter::kProgram;
         else if (v == "default")
           o.painter = Painter::kDefault;
         else if (v == "cover")
           o.painter = Painter::kCover;
         else
           throw UsageError{"--painter: '" + v + "' is not 'program', 'default' or 'cover'"};
       }},
      {"--images", "DIR", "directory holding the program's seven images (default: .)",
       [](ToolOptions& o, const std::string& v) { o.imagesDir = v; }},
      {"--help", nullptr, "show this help",
       [](ToolOptions& o, const std::string&) { o.help = true; }},
  };
  return options;
}

ToolOptions ParseCommandLine(int argc, char** argv) {
  ToolOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    const size_t eq = arg.find('=');
    const bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inlineValue) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& o : Options())
      if (arg == o.name) spec = &o;
    if (!spec) throw UsageError{"unknown option '" + arg + "' (see --help)"};
    if (spec->argument && !inlineValue) {
      if (i + 1 >= argc) throw UsageError{arg + " needs a value " + spec->argument};
      value = argv[++i];
    } else if (!spec->argument && inlineValue) {
      throw UsageError{arg + " takes no value"};
    }
    spec->apply(options, value);
  }
  if (!options.help && options.heightsFile.empty() && options.textureFile.empty() &&
      options.rawFile.empty())
    throw UsageError{"nothing to write: give --heights, --raw and/or --texture (see --help)"};
  if (options.worldGiven && !options.at)
    throw UsageError{"--world goes with --at (a tile seed alone has no world)"};
  if (options.seedGiven && options.at)
    throw UsageError{"--seed and --at cannot be combined (the position gives the seed)"};
  if (options.painter == Painter::kUnset)
    options.painter = options.at ? Painter::kProgram : Painter::kDefault;
  return options;
}

void PrintHelp() {
  std::printf(
      "usage: nesoria_tile [options]\n"
      "Generates one land tile (an island on a 128-cell map) as the archipelago does, at the\n"
      "program's settings, and writes it out.\n\noptions:\n");
  for (const OptionSpec& o : Options()) {
    std::string left = o.name;
    if (o.argument) left.append(" ").append(o.argument);
    std::printf("  %-26s %s\n", left.c_str(), o.help);
  }
  std::printf(
      "\nHeights: the map's lowest height becomes 0 and its highest 65535, linearly:\n"
      "  sample = round((h - min) / (max - min) * 65535), 0 everywhere on a flat map;\n"
      "  min and max (internal height units, 128 per property unit) are printed. Column x and\n"
      "  row y of the image are map point [x][y].\n"
      "Texture: texel (x, y) of the tile's texture is pixel (x, y) of the PNG, TextureScale (2)\n"
      "  texels per map cell, so the image covers the same ground as the height map.\n"
      "Exit status: 0 done, 1 a file could not be written, 2 bad options.\n");
}

void WriteHeights(const CustomRandomHDS& tile, const std::string& file) {
  const MapOfSingle& map = tile.HeightMap();
  const int n = map.Width();
  float lo = map[0][0], hi = map[0][0];
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) {
      lo = std::min(lo, map[x][y]);
      hi = std::max(hi, map[x][y]);
    }
  std::vector<uint16_t> samples(size_t(n) * size_t(n), 0);
  if (hi > lo)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        samples[size_t(y) * n + x] =
            uint16_t(std::lrint((double(map[x][y]) - lo) / (double(hi) - lo) * 65535.0));
  SavePgm16(file, n, n, samples);
  std::printf("heights: %s, %d x %d, min %.3f max %.3f\n", file.c_str(), n, n, lo, hi);
}

void WriteTexture(const CustomRandomHDS& tile, const TerrainRenderer& renderer,
                  const std::string& file) {
  const MaterialLibrary& library = *renderer.MaterialLibrary();
  const int tiles = tile.Size() / renderer.TileSize();
  const int side = renderer.TileSize() * tile.TextureScale();
  Bitmap24 whole(tiles * side, tiles * side);
  for (int yy = 0; yy < tiles; ++yy)
    for (int xx = 0; xx < tiles; ++xx) {
      const Bitmap24& part =
          library.LibMaterialByName(tile.TileMaterialName(xx, yy))->TextureImage();
      for (int y = 0; y < side; ++y)
        std::memcpy(whole.ScanLine(yy * side + y) + size_t(xx) * side * 3, part.ScanLine(y),
                    size_t(side) * 3);
    }
  SavePng(file, whole);
  std::printf("texture: %s, %d x %d\n", file.c_str(), whole.Width(), whole.Height());
}

void WriteRawHeights(const CustomRandomHDS& tile, const std::string& file) {
  const MapOfSingle& map = tile.HeightMap();
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(map.Width()) * size_t(map.Height()) * 4);
  for (int x = 0; x < map.Width(); ++x)
    for (int y = 0; y < map.Height(); ++y) {
      uint32_t bits;
      std::memcpy(&bits, &map[x][y], 4);
      for (int b = 0; b < 4; ++b)
        bytes.push_back(uint8_t(bits >> (8 * b)));
    }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) throw std::runtime_error(file + ": cannot create file: " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) throw std::runtime_error(file + ": cannot write file");
  std::printf("raw heights: %s, %d x %d little-endian floats, first index outer\n", file.c_str(),
              map.Width(), map.Height());
}

int Run(const ToolOptions& options) {
  MaterialLibrary library;
  TerrainRenderer renderer;
  renderer.SetTileSize(32);
  renderer.SetMaterialLibrary(&library);
  NesoriaLandscape land;
  land.SetTerrainRenderer(&renderer);
  ConfigureArchipelago(land);
  land.SetWorldSeed(options.world);
  int32_t seed = options.seed;
  if (options.at) {
    if (land.IsDefaultTile()(options.gridX, options.gridZ)) {
      std::printf("tile (%d, %d): open sea, no land tile there\n", options.gridX, options.gridZ);
      return 0;
    }
    seed = land.LandTileSeed(options.gridX, options.gridZ);
  }
  LandCoverPainter painter;
  switch (options.painter) {
    case Painter::kProgram:
      painter.SetImages(LoadLandCoverImages([&](const char* name) {
        return LoadJPGtexture((std::filesystem::path(options.imagesDir) / name).string());
      }));
      painter.SetThresholds(ArchipelagoCoverThresholds(land));
      land.SetOnDrawTexture(
          [&painter](BaseRandomHDS& sender, int32_t x, int32_t y, double z, const Vector4f& n) {
            return painter.OnDrawTexture(sender, x, y, z, n);
          });
      break;
    case Painter::kCover:
      land.SetOnDrawTexture(CoverPainter(land.ErosionBySea().BeachHeight));
      break;
    default:
      land.SetOnDrawTexture({});
      break;  // the built-in painter
  }

  // Made and generated as the archipelago makes its tiles; it goes before the landscape,
  // the renderer and the library that it refers to.
  auto tile = std::make_unique<FractalHDS>(&land, AsSlave);
  land.AttachLandTile(*tile, options.gridX, options.gridZ);
  land.fOnCreateLandTile(options.gridX, options.gridZ, seed, *tile);
  std::printf("tile %s, seed %d: fractal seed %d, amplitude %d, roughness %.4f\n",
              tile->Name().c_str(), seed, tile->Seed(), tile->Amplitude(),
              double(tile->Roughness()));
  if (!options.heightsFile.empty()) WriteHeights(*tile, options.heightsFile);
  if (!options.rawFile.empty()) WriteRawHeights(*tile, options.rawFile);
  if (!options.textureFile.empty()) WriteTexture(*tile, renderer, options.textureFile);
  return 0;
}

}  // namespace
}  // namespace nesoria

int main(int argc, char** argv) {
  using namespace nesoria;
  ToolOptions options;
  try {
    options = ParseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "nesoria_tile: %s\n", e.message.c_str());
    return 2;
  }
  if (options.help) {
    PrintHelp();
    return 0;
  }
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nesoria_tile: %s\n", e.what());
    return 1;
  }
}
