// nesoria_tile: generates land tiles without a window, through the archipelago itself at the
// program's settings, and writes them for other tools: 16-bit height maps (PNG, raw R16, PGM),
// raw float heights, the texture as a PNG and a binary glTF mesh, each with a JSON sidecar.
// One tile (--at, --seed) or a rectangle of them joined into one map (--region), made on
// every core. Given a grid position it builds exactly the tile the program shows there (in
// world 0, or in the world --world names).
// Exit status: 0 done (also for a position of open sea), 1 an error, 2 bad options or a
// region too large.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/image_names.h"
#include "archipelago/land_cover_painter.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/texture_synthesis.h"
#include "tile_export/export_set.h"
#include "tile_export/progress_bar.h"
#include "tile_export/region_export.h"
#include "tile_export/tile_maker.h"
#include "tools/cover_painter.h"

namespace nesoria {
namespace {

enum class Painter { kUnset, kProgram, kDefault, kCover };
enum class Source { kUnset, kSeed, kAt, kRegion };

struct ToolOptions {
  Source source = Source::kUnset;
  int32_t seed = 0;                // the tile seed (--seed)
  int32_t gridX = 0, gridZ = 0;    // --at, or the region's south-west corner
  int32_t gridX1 = 0, gridZ1 = 0;  // the region's north-east corner
  // The world the tile seeds come from (--world): 0 is the program's default world.
  int32_t worldSeed = 0;
  bool worldGiven = false;
  ExportRequest request;
  int jobs = 0;  // 0: one per core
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

double ParseNumber(const std::string& option, const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
    throw UsageError{option + ": '" + text + "' is not a number"};
  return value;
}

// "A,B,..." split at the commas; exactly `count` parts.
std::vector<std::string> Split(const std::string& option, const std::string& text, size_t count,
                               const char* form) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
    parts.push_back(text.substr(from, comma - from));
  parts.push_back(text.substr(from));
  if (parts.size() != count) throw UsageError{option + ": '" + text + "' is not " + form};
  return parts;
}

void SetSource(ToolOptions& o, Source s) {
  if (o.source != Source::kUnset && o.source != s)
    throw UsageError{"--seed, --at and --region cannot be combined: give one"};
  o.source = s;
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
       "grow one tile from a tile seed (32-bit integer), as the archipelago derives it from "
       "a grid position (the default: seed 0)",
       [](ToolOptions& o, const std::string& v) {
         SetSource(o, Source::kSeed);
         o.seed = ParseInt32("--seed", v);
       }},
      {"--world", "N",
       "world seed (32-bit integer, default 0, the program's --seed), with --at or --region: "
       "the tiles of that world",
       [](ToolOptions& o, const std::string& v) {
         o.worldSeed = ParseInt32("--world", v);
         o.worldGiven = true;
       }},
      {"--at", "X,Z",
       "grid position of one land tile: exactly the tile the program shows there (started at "
       "its start position or anywhere else); a position of open sea is reported as such. "
       "The program also makes an island under its start position, tile (-1, 0), but shows "
       "open sea there, as the density test says, and so does this tool",
       [](ToolOptions& o, const std::string& v) {
         SetSource(o, Source::kAt);
         const auto p = Split("--at", v, 2, "X,Z");
         o.gridX = ParseInt32("--at", p[0]);
         o.gridZ = ParseInt32("--at", p[1]);
       }},
      {"--region", "X0,Z0,X1,Z1",
       "the rectangle of grid positions from (X0, Z0) to (X1, Z1), inclusive, as one map of "
       "n x 128 + 1 samples a side; open sea at the islands' border depth (limits below)",
       [](ToolOptions& o, const std::string& v) {
         SetSource(o, Source::kRegion);
         const auto p = Split("--region", v, 4, "X0,Z0,X1,Z1");
         o.gridX = ParseInt32("--region", p[0]);
         o.gridZ = ParseInt32("--region", p[1]);
         o.gridX1 = ParseInt32("--region", p[2]);
         o.gridZ1 = ParseInt32("--region", p[3]);
       }},
      {"--png16", "FILE.png", "write the heights as a 16-bit greyscale PNG, north up",
       [](ToolOptions& o, const std::string& v) { o.request.png16 = v; }},
      {"--r16", "FILE.r16",
       "write the same samples as raw little-endian unsigned 16-bit values, same rows",
       [](ToolOptions& o, const std::string& v) { o.request.r16 = v; }},
      {"--height-range", "MIN,MAX",
       "map heights MIN..MAX (property units) to 0..65535 in every 16-bit height map, so that "
       "tiles exported alike line up; heights outside are clamped and counted (default: the "
       "export's own lowest and highest heights)",
       [](ToolOptions& o, const std::string& v) {
         const auto p = Split("--height-range", v, 2, "MIN,MAX");
         const double lo = ParseNumber("--height-range", p[0]);
         const double hi = ParseNumber("--height-range", p[1]);
         if (!(lo < hi)) throw UsageError{"--height-range: MIN must be below MAX, got " + v};
         o.request.heightRange = {{lo, hi}};
       }},
      {"--heights", "FILE.pgm",
       "write the heights as a 16-bit greyscale PGM in the map's order (see below)",
       [](ToolOptions& o, const std::string& v) { o.request.pgm = v; }},
      {"--raw", "FILE.f32",
       "write the heights after the last shaping step, internal units (128 per property "
       "unit), as little-endian 32-bit floats: (n x 128 + 1)^2 values, first map index outer",
       [](ToolOptions& o, const std::string& v) { o.request.raw = v; }},
      {"--texture", "FILE.png", "write the texture as a PNG, north up",
       [](ToolOptions& o, const std::string& v) { o.request.texture = v; }},
      {"--glb", "FILE.glb",
       "write a binary glTF 2.0 mesh of the terrain: world units, Y up, normals, texture "
       "coordinates and the texture embedded as a PNG",
       [](ToolOptions& o, const std::string& v) { o.request.glb = v; }},
      {"--simplify", "ERROR",
       "simplify the mesh to a relative error (0 < ERROR <= 1, for example 0.01) with its "
       "border kept; prints the triangles before and after (default: the full grid)",
       [](ToolOptions& o, const std::string& v) {
         const double e = ParseNumber("--simplify", v);
         if (!(e > 0 && e <= 1)) throw UsageError{"--simplify: '" + v + "' is not in (0, 1]"};
         o.request.mesh.simplifyError = e;
       }},
      {"--sea", nullptr,
       "add a flat, half transparent sea surface at sea level to the mesh, with the sea "
       "texture (Sea.jpg from --images)",
       [](ToolOptions& o, const std::string&) { o.request.mesh.sea = true; }},
      {"--jobs", "N",
       "make the tiles of a region, and write its files, on N threads (default: one per "
       "core)",
       [](ToolOptions& o, const std::string& v) {
         o.jobs = ParseInt32("--jobs", v);
         if (o.jobs < 1 || o.jobs > 256) throw UsageError{"--jobs: '" + v + "' is not 1 to 256"};
       }},
      {"--painter", "program|default|cover",
       "land-cover painter: the program's own (needs the seven images, see --images; the "
       "default with --at and --region), the built-in one (blue up to the sea level, green "
       "above; the default with --seed), or a height and slope painter of this tool",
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
  if (options.help) return options;
  const ExportRequest& r = options.request;
  if (!r.WantsAnything())
    throw UsageError{
        "nothing to write: give --png16, --r16, --heights, --raw, --texture and/or --glb "
        "(see --help)"};
  if (r.glb.empty() && (r.mesh.sea || r.mesh.simplifyError > 0))
    throw UsageError{"--sea and --simplify shape the mesh: give --glb too"};
  if (const std::string problem = ExportPathProblem(r); !problem.empty()) throw UsageError{problem};
  if (options.source == Source::kUnset) options.source = Source::kSeed;
  if (options.worldGiven && options.source == Source::kSeed)
    throw UsageError{"--world goes with --at or --region (a tile seed alone has no world)"};
  if (options.source == Source::kRegion) {
    const std::string refusal =
        RegionRefusal(options.gridX, options.gridZ, options.gridX1, options.gridZ1, !r.glb.empty());
    if (!refusal.empty()) throw UsageError{refusal};
  }
  if (options.painter == Painter::kUnset)
    options.painter = options.source == Source::kSeed ? Painter::kDefault : Painter::kProgram;
  if (options.jobs == 0) options.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
  return options;
}

void PrintHelp() {
  std::printf(
      "usage: nesoria_tile [options]\n"
      "Generates land tiles (islands on 128-cell maps) as the archipelago does, at the\n"
      "program's settings, and writes them for other tools. Every file gets a JSON sidecar\n"
      "beside it (FILE.json, its extension replaced): height mapping, cell size, world seed,\n"
      "tile position(s) and seed(s), version.\n\noptions:\n");
  for (const OptionSpec& o : Options()) {
    std::string left = o.name;
    if (o.argument) left.append(" ").append(o.argument);
    // The text wrapped at about 100 columns, continued under its first line.
    std::string line, text = o.help;
    std::vector<std::string> lines;
    for (size_t from = 0; from < text.size();) {
      size_t to = text.find(' ', from);
      if (to == std::string::npos) to = text.size();
      const std::string word = text.substr(from, to - from);
      if (!line.empty() && line.size() + 1 + word.size() > 70) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      from = to + 1;
    }
    lines.push_back(line);
    if (left.size() > 26) {
      std::printf("  %s\n", left.c_str());
      left.clear();
    }
    for (size_t i = 0; i < lines.size(); ++i)
      std::printf("  %-26s %s\n", i == 0 ? left.c_str() : "", lines[i].c_str());
  }
  std::printf(
      "\nAxes: terrain x runs east and terrain z north (the program's camera starts looking\n"
      "  north). --png16, --r16 and --texture are north up: the first row is the north edge,\n"
      "  the first column the west edge. --heights and --raw keep the map's order: column x\n"
      "  and row y of the PGM are map point [x][y], its first row the south edge.\n"
      "World units: one terrain cell is 7 world units, one property height unit 7 world\n"
      "  units; the mesh has north +Z, east -X and Y up (glTF's forward +Z, right -X),\n"
      "  centred on the export at height 0 (the sidecar gives its world position).\n"
      "Heights: sample = round((h - min) / (max - min) * 65535), min and max the export's\n"
      "  own (0 everywhere on a flat map) or --height-range; min and max are printed.\n"
      "Texture: TextureScale (2) texels per map cell, covering the same ground as the heights.\n"
      "Regions: seams take each sample from the tile the program's renderer takes it from\n"
      "  (the tile east or north of the seam); at most %d x %d tiles (a 16384-pixel texture),\n"
      "  %d x %d with --glb (a mesh under 4 GB); larger ones are refused before any work.\n"
      "  Progress goes to the error output.\n"
      "Exit status: 0 done, 1 a file could not be written, 2 bad options.\n",
      cMaxRegionTiles, cMaxRegionTiles, cMaxMeshRegionTiles, cMaxMeshRegionTiles);
}

Bitmap24 LoadImage(const ToolOptions& options, const char* name) {
  return LoadJPGtexture((std::filesystem::path(options.imagesDir) / name).string());
}

OnDrawTextureEvent MakePainter(const ToolOptions& options) {
  switch (options.painter) {
    case Painter::kProgram:
      return ProgramPainter(
          LoadLandCoverImages([&](const char* name) { return LoadImage(options, name); }));
    case Painter::kCover: {
      NesoriaLandscape configured;
      ConfigureArchipelago(configured);
      return CoverPainter(configured.ErosionBySea().BeachHeight);
    }
    default:
      return {};  // the built-in painter
  }
}

void PrintReport(const ExportReport& report) {
  for (const std::string& line : report.lines)
    std::printf("%s\n", line.c_str());
}

int RunTile(const ToolOptions& options, ExportRequest request) {
  TileMaker maker({}, options.worldSeed);
  int32_t seed = options.seed;
  const bool fromSeed = options.source == Source::kSeed;
  if (!fromSeed) {
    if (maker.ShowsOpenSea(options.gridX, options.gridZ)) {
      std::printf("tile (%d, %d): open sea, no land tile there\n", options.gridX, options.gridZ);
      return 0;
    }
    seed = maker.TileSeed(options.gridX, options.gridZ);
  }
  maker.SetPainter(MakePainter(options));  // the images are read only for land
  if (request.mesh.sea) request.mesh.seaImage = LoadImage(options, cSeaImage);
  const MadeTile made = maker.Make(options.gridX, options.gridZ, seed, request.WantsTexture());
  std::printf("tile %s, seed %d: fractal seed %d, amplitude %d, roughness %.4f\n",
              made.name.c_str(), seed, made.fractalSeed, made.amplitude, double(made.roughness));
  ExportArea area;
  area.x0 = area.x1 = options.gridX;
  area.z0 = area.z1 = options.gridZ;
  area.fromSeed = fromSeed;
  area.tileSize = maker.LandTileSize();
  area.textureScale = maker.TextureScale();
  area.worldSeed = options.worldSeed;
  area.tiles.push_back({options.gridX, options.gridZ, seed, false});
  area.heights = made.heights;
  area.texture = made.texture;
  area.seaLevel = maker.SeaLevel();
  area.openSeaHeight = maker.BorderDepth();
  area.scale = maker.Scale();
  PrintReport(WriteExports(area, request));
  return 0;
}

int RunRegion(const ToolOptions& options, const ExportRequest& requestIn) {
  ExportRequest request = requestIn;
  if (request.mesh.sea) request.mesh.seaImage = LoadImage(options, cSeaImage);
  RegionRequest region;
  region.x0 = options.gridX;
  region.z0 = options.gridZ;
  region.x1 = options.gridX1;
  region.z1 = options.gridZ1;
  region.withTexture = request.WantsTexture();
  region.jobs = options.jobs;
  request.jobs = options.jobs;
  region.worldSeed = options.worldSeed;
  region.painter = MakePainter(options);
  if (region.withTexture && options.painter == Painter::kProgram)
    region.seaImage = request.mesh.sea ? request.mesh.seaImage : LoadImage(options, cSeaImage);
  ProgressBar bar(stderr, isatty(fileno(stderr)) == 1);
  region.onProgress = [&bar](const RegionProgress& p) { bar.Update(p.done, p.total, p.seconds); };
  ExportArea area = MakeRegion(region);
  bar.Finish();
  const int64_t sea = std::count_if(area.tiles.begin(), area.tiles.end(),
                                    [](const AreaTile& t) { return t.openSea; });
  std::printf("region (%d, %d) to (%d, %d): %d x %d tiles, %lld islands, %lld open sea, %d jobs\n",
              area.x0, area.z0, area.x1, area.z1, area.TilesX(), area.TilesZ(),
              (long long)(int64_t(area.tiles.size()) - sea), (long long)sea, options.jobs);
  PrintReport(WriteExports(area, request));
  return 0;
}

int Run(const ToolOptions& options) {
  ExportRequest request = options.request;
  return options.source == Source::kRegion ? RunRegion(options, request)
                                           : RunTile(options, request);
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
  KeepFreedMemoryForTiles();
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nesoria_tile: %s\n", e.what());
    return 1;
  }
}
