// nesoria_tile: generates land tiles without a window, through the archipelago itself at the
// program's settings, and writes them for other tools: 16-bit height maps (PNG, raw R16, PGM),
// raw float heights, the texture as a PNG and a binary glTF mesh, each with a JSON sidecar.
// One tile (--at, --seed) or a rectangle of them joined into one map (--region), made on
// every core. Given a grid position it builds exactly the tile the program shows there (in
// world 0, or in the world --world names); given a place code (--place), the tile the program
// shows under that place, or the square of tiles around it, with the place's settings.
// Exit status: 0 done, 1 an error (nothing written), 2 bad options, a region too large or a
// run that would replace its own input, 3 a grid position of open sea (nothing written), 4 a
// file exists (without --force).
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/flight_path.h"
#include "archipelago/image_names.h"
#include "archipelago/land_cover_painter.h"
#include "archipelago/place_code.h"
#include "archipelago/place_code_frame.h"
#include "archipelago/settings_model.h"
#include "archipelago/version.h"
#include "platform/cli/command_line.h"
#include "platform/image/jpeg.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/texture_synthesis.h"
#include "tile_export/engine_preset.h"
#include "tile_export/export_set.h"
#include "tile_export/preset_export.h"
#include "tile_export/program_export.h"
#include "tile_export/progress_bar.h"
#include "tile_export/region_export.h"
#include "tile_export/tile_maker.h"
#include "tools/cover_painter.h"

namespace nesoria {
namespace {

// Complete settles this from --painter, or from the source when no painter is named. MakePainter
// has cases for kProgram and kCover, so kUnset and kDefault both end at the built-in painter.
enum class Painter { kUnset, kProgram, kDefault, kCover };
// Where the tile or tiles come from. Complete sets it from the options given, and CompletePlace
// may then change it to kAt or kRegion, so later code tests this value and not which option was
// typed.
enum class Source { kUnset, kSeed, kAt, kRegion };

// Filled in two steps: the parser writes straight into the fields bound in SetUpOptions, then
// Complete and its helpers derive the rest. From Run onwards it is passed as const, and functions
// that need to add something work on a copy of `request`.
struct ToolOptions {
  Source source = Source::kUnset;
  // Used as it stands when source is kSeed. For a grid position RunTile takes the seed from the
  // maker instead.
  int32_t seed = 0;                // the tile seed (--seed)
  // Both stay 0 with --seed, and RunTile then hands (0, 0) to the maker along with the given seed.
  int32_t gridX = 0, gridZ = 0;    // --at, or the region's south-west corner
  // Set for kRegion alone. With kAt they keep 0, which is not the tile's position, so a reader
  // must test the source first, as RunPreset does.
  int32_t gridX1 = 0, gridZ1 = 0;  // the region's north-east corner
  // The world the tile seeds come from (--world): 0 is the program's default world.
  int32_t worldSeed = 0;
  // A place's settings (--place), its world seed worldSeed: the tiles are made with them.
  // Unset: the program's defaults.
  std::optional<WorldSettings> settings;
  // Kept apart from gridX and gridZ because --around moves those to the corner of the square.
  // PrintPlace reports this one.
  TilePosition placeTile;  // the tile under the place
  ExportRequest request;
  // Complete replaces the 0, so the run functions see at least 1.
  int jobs = 0;             // 0: one per core
  // The raw text is kept because CompletePreset must tell "not given" from a painter that was
  // named and clashes with --for.
  std::string painterName;  // as given; empty for the default
  Painter painter = Painter::kUnset;
  std::string imagesDir = ".";
  // An export for an engine (--for), written into a folder.
  std::optional<PresetRequest> preset;
  // Lifts the check for existing files and the check of the flight's world. It does not lift
  // ReadsNoOutput, which guards the files the run reads.
  bool force = false;      // replace files that exist
  // The path as given, for reading and for messages. The flight itself is read by Complete into
  // request.mesh.cameraPath.
  std::string cameraPath;  // a recorded flight for the glb (--camera-path)
};

// A bad command line found after parsing: one line on the error output, exit status 2.
struct UsageError {
  // Written without the program's name or the hint to try --help, since ParseToolCommandLine puts
  // both around it.
  std::string message;
};

// Exit statuses.
constexpr int cDone = 0, cWriteFailed = 1, cBadOptions = 2, cOpenSea = 3, cFileExists = 4;

// Cells a side of a land tile, as the archipelago makes them.
int32_t LandTileSize() {
  // Static, so a TileMaker is built for this question once, on the first call, and later calls
  // reuse the number.
  static const int32_t size = TileMaker().LandTileSize();
  return size;
}

// Samples a side of `tiles` land tiles joined (their seams shared).
int32_t SamplesFor(int64_t tiles) { return int32_t(tiles * LandTileSize() + 1); }

// "A,B,..." split at the commas, or an empty list unless there are exactly `count` parts.
std::vector<std::string> Split(const std::string& text, size_t count) {
  // Splitting keeps empty parts: "1,,2" gives "1", "" and "2", and a comma at the end gives an
  // empty last part. The number parsers refuse an empty part, so such input fails there and not
  // here.
  std::vector<std::string> parts;
  size_t from = 0;
  // `from` is the start of the current part and moves just past the comma after each push. When no
  // comma is left it marks the start of the last part.
  for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
    parts.push_back(text.substr(from, comma - from));
  // The rest after the last comma is pushed without a test, so an empty text gives one empty part
  // rather than none.
  parts.push_back(text.substr(from));
  // A wrong number of parts is reported as an empty list, which lets callers test for it with one
  // check before they index.
  if (parts.size() != count) parts.clear();
  return parts;
}

// Accepts a text only when it is a number from end to end: "12x" stops early and is refused, and
// so are " 12" and "+12", because from_chars skips neither blanks nor a plus sign.
std::optional<int32_t> ToInt32(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // 2147483648 fails through `ec`, which reports a value out of range, while trailing characters
  // show as `ptr` short of `end`.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Works like ToInt32 but for decimals, exponents included, and regardless of the locale: the
// decimal sign is a point, so the comma is free to separate two numbers.
std::optional<double> ToNumber(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan" as numbers, so the finite test is needed to keep them
  // out of height ranges and error bounds.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// `count` 32-bit whole numbers separated by commas, or nothing.
std::optional<std::vector<int32_t>> Int32List(const std::string& text, size_t count) {
  std::vector<int32_t> values;
  // With a wrong number of parts Split returns nothing and this loop does not run. The size test
  // after it turns that case into a refusal.
  for (const std::string& part : Split(text, count)) {
    const std::optional<int32_t> v = ToInt32(part);
    if (!v) return std::nullopt;
    values.push_back(*v);
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

// A check refusing what is not `count` 32-bit whole numbers separated by commas.
CLI::Validator Int32ListCheck(size_t count, const char* form) {
  // An empty string means accepted, and other text is the complaint. `count` and `form` are
  // captured by value because the validator is used after this function has returned. `form` is
  // copied as a pointer, so it has to point at text that lasts, such as a literal.
  return Refusing([count, form](const std::string& v) -> std::string {
    return Int32List(v, count) ? "" : std::string("is not ") + form + " (32-bit whole numbers)";
  });
}

// A check refusing what is not a 32-bit whole number from `lo` to `hi`.
CLI::Validator WholeNumberCheck(int32_t lo, int32_t hi) {
  return Refusing([lo, hi](const std::string& v) -> std::string {
    const std::optional<int32_t> n = ToInt32(v);
    // `n` is tested first because the text may not be a number at all, and then there is nothing
    // to compare. Both bounds are included.
    return n && *n >= lo && *n <= hi
               ? ""
               : "is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  });
}

// A check refusing what is not one of `names`, with "is not 'a', 'b' or 'c'".
CLI::Validator OneOfCheck(std::vector<std::string> names) {
  // Built once, when the check is made. Three names give 'program', 'default' or 'cover', and two
  // give 'up' or 'down': the last name gets "or" and the ones between get a comma.
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "'" : i + 1 < names.size() ? ", '" : " or '") + names[i] + "'";
  // Copies of the names and of the finished list go into the lambda, since the parameter and the
  // local are gone by the time an argument is checked.
  return Refusing([names, list](const std::string& v) -> std::string {
    return std::find(names.begin(), names.end(), v) != names.end() ? "" : "is not " + list;
  });
}

// What the options for engine exports hold as given.
struct PresetOptions {
  // Kept as text so that an empty string can mean "not given". CompletePreset turns them into the
  // typed fields of a PresetRequest.
  std::string engine, out, shard, normalY;
  // 0 stands for not given. For tileSamples it also means an export that is not split into tiles.
  int32_t samples = 0, tileSamples = 0;
};

// What --place and --around hold as given.
struct PlaceOptions {
  std::string code;
  // WholeNumberCheck starts at 1 for this option, so a user cannot type the 0 that marks it as
  // absent.
  int32_t around = 0;  // 0: not given
};

// The largest --around: the largest square any export takes (a tiled one for Unreal).
constexpr int32_t cMaxAround = cMaxTiledRegionTiles;

// The parser keeps references to the variables bound here, so they must outlive the parse. The
// checks attached here see one argument at a time. What depends on several options is left to
// Complete, which in turn relies on these checks when it takes parsed values without testing them
// again.
void SetUpOptions(CLI::App& app, ToolOptions& o, std::string& at, std::string& region,
                  std::string& range, PresetOptions& p, PlaceOptions& place) {
  // 0 is both the default and a valid seed, so later code asks app.count whether the option was
  // given and does not look at the value.
  app.add_option("--seed", o.seed,
                 "grow one tile from a tile seed (-2147483648 to 2147483647), as the "
                 "archipelago derives it from a grid position (the default: seed 0)");
  app.add_option("--world", o.worldSeed,
                 "world seed (-2147483648 to 2147483647, default 0, the program's --seed), with "
                 "--at or --region: the tiles of that world");
  // Bound to a text, not to numbers, because the pair arrives as one argument. Complete parses it
  // again with the same Int32List the check uses.
  app.add_option("--at", at,
                 "grid position of one land tile (each -2147483648 to 2147483647): exactly the "
                 "tile the program shows there; a position of open sea writes nothing and ends "
                 "with exit status 3")
      ->type_name("X,Z")
      ->check(Int32ListCheck(2, "X,Z"));
  // The check covers form alone. Order of the corners and size are judged later, because the limit
  // depends on --glb, --for and --tile-samples.
  app.add_option("--region", region,
                 "the rectangle of grid positions from (X0, Z0) to (X1, Z1), inclusive, as one "
                 "map of n x 128 + 1 samples a side; open sea at the islands' border depth; at "
                 "most " +
                     std::to_string(cMaxRegionTiles) + " x " + std::to_string(cMaxRegionTiles) +
                     " tiles (" + std::to_string(cMaxMeshRegionTiles) + " x " +
                     std::to_string(cMaxMeshRegionTiles) + " with --glb)")
      ->type_name("X0,Z0,X1,Z1")
      ->check(Int32ListCheck(4, "X0,Z0,X1,Z1"));
  // Has no check of its own: CompletePlace decodes the code and can pass on the decoder's reason
  // for a refusal.
  app.add_option("--place", place.code,
                 "a place code (the program's C key copies one): the land tile under that "
                 "place, of its world, made with its settings, as the program shows it there; "
                 "instead of --seed, --world, --at and --region")
      ->type_name("CODE");
  // The upper bound here is the widest that some export accepts. A square within it can still be
  // too large for the chosen output, and it then meets the same limits as a --region of that size.
  app.add_option("--around", place.around,
                 "with --place: the square of N x N tiles around the place's tile (1 to " +
                     std::to_string(cMaxAround) +
                     ", within the limits of --region and --for); an even N puts the place's "
                     "tile south-west of the square's centre")
      ->type_name("N")
      ->check(WholeNumberCheck(1, cMaxAround));
  app.add_option("--png16", o.request.png16,
                 "write the heights as a 16-bit greyscale PNG, north up")
      ->type_name("FILE.png");
  app.add_option("--r16", o.request.r16,
                 "write the same samples as raw little-endian unsigned 16-bit values, same rows")
      ->type_name("FILE.r16");
  app.add_option("--height-range", range,
                 "map heights MIN..MAX (property units, MIN < MAX) to 0..65535 in every 16-bit "
                 "height map, so that tiles exported alike line up; heights outside are "
                 "clamped and counted (default: the export's own lowest and highest heights)")
      ->type_name("MIN,MAX")
      ->check(Refusing([](const std::string& v) -> std::string {
        // Split comes back empty unless there are two parts, so the emptiness test has to come
        // before p[0] and p[1] are read.
        const std::vector<std::string> p = Split(v, 2);
        if (p.empty() || !ToNumber(p[0]) || !ToNumber(p[1])) return "is not MIN,MAX (two numbers)";
        // Equal ends are refused as well: the mapping divides by max - min, which would be 0 for
        // "5,5".
        return *ToNumber(p[0]) < *ToNumber(p[1]) ? "" : "does not have MIN below MAX";
      }));
  app.add_option("--heights", o.request.pgm,
                 "write the heights as a 16-bit greyscale PGM in the map's order (see below)")
      ->type_name("FILE.pgm");
  app.add_option("--raw", o.request.raw,
                 "write the heights after the last shaping step, internal units (128 per "
                 "property unit), as little-endian 32-bit floats: (n x 128 + 1)^2 values, first "
                 "map index outer")
      ->type_name("FILE.f32");
  app.add_option("--texture", o.request.texture, "write the texture as a PNG, north up")
      ->type_name("FILE.png");
  app.add_option("--glb", o.request.glb,
                 "write a binary glTF 2.0 mesh of the terrain: world units, Y up, normals, "
                 "texture coordinates and the texture embedded as a PNG")
      ->type_name("FILE.glb");
  // The parser stores the number itself, while the check parses the same text separately to judge
  // its range. Complete asks app.count whether it was given.
  app.add_option("--simplify", o.request.mesh.simplifyError,
                 "simplify the mesh to a relative error (greater than 0, at most 1, for example "
                 "0.01) with its border kept; prints the triangles before and after (default: "
                 "the full grid)")
      ->type_name("ERROR")
      ->check(Refusing([](const std::string& v) -> std::string {
        // 0 is refused and 1 allowed. Text that is no number gives an empty `e` and the same
        // message.
        const std::optional<double> e = ToNumber(v);
        return e && *e > 0 && *e <= 1 ? "" : "is not a number greater than 0 and at most 1";
      }));
  app.add_option("--camera-path", o.cameraPath,
                 "add a flight recorded by the program (R or --record) to the glb as a camera "
                 "that follows it: a glTF animation \"flight\" of translation and rotation, "
                 "LINEAR, in seconds, in the mesh's frame; a flight whose place names another "
                 "world than the export's is refused (with --force: said, and used)")
      ->type_name("FLIGHT.json");
  // Sets a flag only. The image is loaded by the run functions, just before the tile or region is
  // made.
  app.add_flag("--sea", o.request.mesh.sea,
               "add a flat, half transparent sea surface at sea level to the mesh, with the sea "
               "texture (Sea.jpg from --images)");
  app.add_option("--jobs", o.jobs,
                 "make the tiles of a region, and write its files, on N threads (1 to 256; "
                 "default: one per core)")
      ->type_name("N")
      ->check(WholeNumberCheck(1, 256));
  // The names in the check must match the ones Complete compares with, or a name that is accepted
  // here would fall through to the default painter there.
  app.add_option("--painter", o.painterName,
                 "land-cover painter: 'program', the program's own (needs the seven images, see "
                 "--images; the default with --at and --region), 'default', the built-in one "
                 "(blue up to the sea level, green above; the default with --seed), or "
                 "'cover', a height and slope painter of this tool")
      ->type_name("program|default|cover")
      ->check(OneOfCheck({"program", "default", "cover"}));
  app.add_option("--normals", o.request.normals,
                 "write a tangent-space normal map of the heights, 8-bit RGB, north up: red "
                 "east, green north (see --normal-y), blue up")
      ->type_name("FILE.png");
  // Stays text because "not given" differs from 'up': with --for, an absent option leaves the
  // engine's own direction in force.
  app.add_option("--normal-y", p.normalY,
                 "the normal map's green: 'up' (OpenGL: glTF, Blender, Unity, Godot; the "
                 "default) or 'down' (DirectX: Unreal, the default with --for unreal)")
      ->type_name("up|down")
      ->check(OneOfCheck({"up", "down"}));
  app.add_option("--exr", o.request.exr,
                 "write the heights as a 32-bit float OpenEXR image in world units (channel "
                 "Y), north up")
      ->type_name("FILE.exr");
  app.add_option("--for", p.engine,
                 "write everything an engine imports into the folder --out: its height map "
                 "format, size, byte order and orientation, layer weights, a normal map, the "
                 "sidecar terrain.json and IMPORT.txt with the values for its import dialog "
                 "(with --at or --region; see the README)")
      ->type_name("unity|unreal|godot|blender")
      ->check(Refusing([](const std::string& v) -> std::string {
        // A scratch value. The check needs the yes or no, and CompletePreset converts the name
        // again to keep the engine.
        Engine e;
        return EngineFromName(v, e) ? "" : "is not 'unity', 'unreal', 'godot' or 'blender'";
      }));
  app.add_option("--out", p.out, "the folder --for writes into (made if missing)")
      ->type_name("DIR");
  // Not checked here, because the sizes allowed depend on the engine. PlanPreset judges them once
  // both are known, and CompletePreset turns its complaint into a usage error.
  app.add_option("--samples", p.samples,
                 "with --for: samples a side, instead of the engine's nearest size that keeps "
                 "every sample (unity, godot: 33, 65, ... 4097; unreal: 127, 253, 505, 1009, "
                 "2017, 4033, 8129; blender: 2 to 16385)")
      ->type_name("N");
  app.add_option("--tile-samples", p.tileSamples,
                 "with --for unreal: write tiles of N samples a side (127 ... 8129, as "
                 "--samples) named _x{i}_y{j}, whose shared edges are equal sample for sample")
      ->type_name("N");
  app.add_option("--shard", p.shard,
                 "with --tile-samples: write only part I of N (0 <= I < N <= 65536): the "
                 "tiles whose number, row by row from the north-west, is I modulo N; the "
                 "parts together are the files of a single run; a part with no tiles says so "
                 "and writes nothing (exit status 0)")
      ->type_name("I/N")
      ->check(Refusing([](const std::string& v) -> std::string {
        // ParseShard gives a value just for a well-formed part, which is why CompletePreset can
        // take its result without testing.
        return ParseShard(v) ? "" : "is not I/N with 0 <= I < N <= 65536";
      }));
  app.add_flag("--force", o.force,
               "replace files that exist (without it, the tool stops before writing anything "
               "and names the first file that exists); never a file the run reads (the "
               "flight, the images): that is refused before any work");
  app.add_option("--images", o.imagesDir,
                 "directory holding the program's seven images (default: the working "
                 "directory)")
      ->type_name("DIR");
}

// The engine export the options ask for, checked; none without --for.
void CompletePreset(ToolOptions& options, const CLI::App& app, const PresetOptions& p) {
  // Done before the early return below, because --normal-y also serves --normals in a run without
  // --for.
  if (!p.normalY.empty())
    options.request.normalGreen = p.normalY == "down" ? NormalGreen::kDown : NormalGreen::kUp;
  if (p.engine.empty()) {
    // These four mean nothing without --for. Asking app.count and not the values also catches
    // "--samples 0", which would look like an absent option.
    for (const char* o : {"--out", "--samples", "--tile-samples", "--shard"})
      if (app.count(o) > 0) throw UsageError{std::string(o) + " goes with --for"};
    if (!p.normalY.empty() && options.request.normals.empty())
      throw UsageError{"--normal-y goes with --normals or --for"};
    return;
  }
  if (p.out.empty()) throw UsageError{"--for writes into a folder: give --out DIR"};
  // The file options and --for are two separate ways of writing, and Run takes one path or the
  // other. Accepting both would drop the single files without a word.
  if (options.request.WantsAnything())
    throw UsageError{
        "--for writes its own files into --out: leave out --png16, --r16, "
        "--heights, --raw, --texture, --glb, --normals and --exr"};
  // kSeed is also what Complete falls back to when no position is given, so --for without --at,
  // --region or --place ends here too.
  if (options.source == Source::kSeed)
    throw UsageError{"--for exports grid positions: give --at or --region"};
  // Naming the program's painter outright is allowed, as it is the one an engine export uses
  // anyway.
  if (!options.painterName.empty() && options.painterName != "program")
    throw UsageError{"--for takes its layers from the program's painter: leave out --painter"};
  PresetRequest r;
  // The returned yes or no can be ignored: the option's check has already accepted this name.
  EngineFromName(p.engine, r.engine);
  r.out = p.out;
  r.samples = p.samples;
  r.tileSamples = p.tileSamples;
  // Copied only when the user chose a direction. Otherwise the field keeps its initial state, so
  // the engine's default can apply.
  if (!p.normalY.empty()) r.normalGreen = options.request.normalGreen;
  if (!p.shard.empty()) r.shard = *ParseShard(p.shard);
  const bool region = options.source == Source::kRegion;
  // Swapped corners must be caught before the sizes are compared: a region from 5 to 3 would count
  // as -1 tiles and slip under the limit below.
  if (region && (options.gridX1 < options.gridX || options.gridZ1 < options.gridZ))
    throw UsageError{
        RegionRefusal(options.gridX, options.gridZ, options.gridX1, options.gridZ1, false)};
  // 64 bits: the widest region, -2147483648 to 2147483647, is 2^32 tiles.
  const int64_t tilesX = region ? int64_t(options.gridX1) - options.gridX + 1 : 1;
  // Both corners are inclusive, hence the + 1. One operand is widened before the subtraction, so
  // the difference itself is taken in 64 bits.
  const int64_t tilesZ = region ? int64_t(options.gridZ1) - options.gridZ + 1 : 1;
  // Splitting the output into tiles is tested first and so decides the limit whatever the engine.
  // After that Blender gets the mesh limit, and the others the preset limit.
  const int32_t limit = r.tileSamples != 0             ? cMaxTiledRegionTiles
                        : r.engine == Engine::kBlender ? cMaxMeshRegionTiles
                                                       : cMaxPresetRegionTiles;
  // Has to precede SamplesFor, which narrows its result to 32 bits: a count that passes here is
  // small enough for that, and one of 2^32 tiles would not be.
  if (tilesX > limit || tilesZ > limit)
    throw UsageError{"--for " + p.engine + ": the region is " + std::to_string(tilesX) + " x " +
                     std::to_string(tilesZ) + " tiles; at most " + std::to_string(limit) + " x " +
                     std::to_string(limit) +
                     (r.tileSamples != 0 ? "" : " (larger ones: --for unreal --tile-samples)")};
  try {
    // The plan is not kept. Making it here brings out a refusal of the sizes as a bad option
    // before any work, and RunPreset makes the plan again from the same numbers.
    PlanPreset(r, SamplesFor(tilesX), SamplesFor(tilesZ));
  } catch (const std::invalid_argument& e) {
    throw UsageError{e.what()};
  }
  // Set last, so a preset that is present has passed all the checks above. Its presence is what
  // sends Run to RunPreset.
  options.preset = r;
}

// A flight recorded in another world than the export's would fly over other islands: refused,
// or with --force said and let be. A flight that names no place is taken as it is.
void CheckFlightWorld(const ToolOptions& options, const CLI::App& app) {
  // The flight must have been read already: Complete calls this directly after storing it.
  const std::string& place = options.request.mesh.cameraPath->place;
  if (place.empty() || options.source == Source::kSeed) return;  // a tile seed has no world
  std::string problem;
  try {
    // Throws PlaceCodeError when the place cannot be read, which the handler below treats as a
    // problem of its own and not as a match.
    const int32_t world = PlaceCodeWorld(place);
    if (world == options.worldSeed) return;
    // Decides the advice. --world cannot be combined with --place, so for a place the message must
    // not suggest it.
    const bool byPlace = options.settings.has_value();
    problem = "--camera-path " + options.cameraPath + " was recorded in world " +
              std::to_string(world) + ", and the export is of world " +
              std::to_string(options.worldSeed) +
              (byPlace                    ? " (the place's)"
               : app.count("--world") > 0 ? ""
                                          : " (the default)");
    // The advice is added just for a refusal. With --force the same text without it becomes the
    // warning printed at the end.
    if (!options.force)
      problem +=
          byPlace ? ": give --force" : ": give --world " + std::to_string(world) + ", or --force";
  } catch (const PlaceCodeError& e) {
    problem = "--camera-path " + options.cameraPath + ": its place does not tell its world (" +
              e.what() + ")";
    if (!options.force) problem += ": give --force to use it all the same";
  }
  // The one exit for both problems, another world and an unreadable place. Under --force either
  // one is printed and the run goes on.
  if (!options.force) throw UsageError{problem};
  std::fprintf(stderr, "nesoria_tile: %s; going on (--force)\n", problem.c_str());
}

// Takes the world, settings and tiles of a place code: its tile as --at would, or with
// --around the square around it as --region would. Throws UsageError for a code the tool
// cannot use, or options that name another world or other tiles.
void CompletePlace(ToolOptions& options, const CLI::App& app, const PlaceOptions& place) {
  // Asks whether the option was given, not whether its text is empty, so an empty code goes on to
  // the decoder.
  if (app.count("--place") == 0) {
    if (app.count("--around") > 0) throw UsageError{"--around goes with --place"};
    return;
  }
  // Goes by presence, so "--world 0" is refused too, although it equals the default.
  for (const char* other : {"--seed", "--world", "--at", "--region"})
    if (app.count(other) > 0)
      throw UsageError{std::string("--place names its own world and tiles: leave out ") + other};
  Place p;
  try {
    // The program's defaults go in with the code as the settings the decoder works from.
    // PrintPlace later compares the result with the same defaults.
    p = DecodePlace(place.code, ProgramDefaultSettings());
  } catch (const PlaceCodeError& e) {
    throw UsageError{std::string("--place: ") + e.what()};
  }
  const TilePosition tile = PlaceTile(p, LandTileSize());
  options.settings = p.settings;
  options.placeTile = tile;
  // The world is kept in two places, here and inside `settings`. They have to agree, because the
  // makers and regions are given both.
  options.worldSeed = p.settings.worldSeed;
  options.gridX = tile.x;
  options.gridZ = tile.z;
  // Replaces the kSeed that Complete had set for want of a position. From here on a place is
  // handled like --at, apart from its settings.
  options.source = Source::kAt;
  if (place.around == 0) return;
  // The place's tile is the centre of an odd square, the south-west of the centre four of an
  // even one. Tiles stop at +-2^30, so the square cannot run past the 32-bit range.
  options.source = Source::kRegion;
  // For a tile at 10, --around 3 gives (3 - 1) / 2 = 1 and the square runs from 9 to 11. --around
  // 4 gives 3 / 2 = 1 as well, and it runs from 9 to 12, with the place's tile second of four.
  options.gridX = tile.x - (place.around - 1) / 2;
  options.gridZ = tile.z - (place.around - 1) / 2;
  // Counted from the corner just set, so the side is exactly `around` tiles whether that is odd or
  // even.
  options.gridX1 = options.gridX + place.around - 1;
  options.gridZ1 = options.gridZ + place.around - 1;
}

// What the options mean together; throws UsageError for a combination that cannot be.
void Complete(ToolOptions& options, const CLI::App& app, const std::string& at,
              const std::string& region, const std::string& range, const PresetOptions& preset,
              const PlaceOptions& place) {
  // The steps below depend on their order: the source first, then the place, which may change
  // source, world and grid, and only then the preset, the flight and the region limits, which read
  // them.
  const bool bySeed = app.count("--seed") > 0, byAt = !at.empty(), byRegion = !region.empty();
  if (int(bySeed) + int(byAt) + int(byRegion) > 1)
    throw UsageError{"--seed, --at and --region cannot be combined: give one"};
  // With none of the three given this is kSeed with seed 0. CompletePlace may still replace it.
  options.source = byAt ? Source::kAt : byRegion ? Source::kRegion : Source::kSeed;
  if (byAt) {
    // The list cannot be empty here, since the option's check has put the same text through
    // Int32List with the same count.
    const std::vector<int32_t> p = *Int32List(at, 2);
    options.gridX = p[0];
    options.gridZ = p[1];
  }
  if (byRegion) {
    const std::vector<int32_t> p = *Int32List(region, 4);
    options.gridX = p[0];
    options.gridZ = p[1];
    options.gridX1 = p[2];
    options.gridZ1 = p[3];
  }
  // Must come before CompletePreset and the checks of region and flight, which would otherwise
  // judge the seed or the default world instead of the place.
  CompletePlace(options, app, place);
  if (!range.empty()) {
    const std::vector<std::string> p = Split(range, 2);
    // Order and form were settled by the option's check, so both halves are numbers and the first
    // is below the second.
    options.request.heightRange = {{*ToNumber(p[0]), *ToNumber(p[1])}};
  }
  CompletePreset(options, app, preset);
  // A reference, not a copy, so it also shows the flight stored into the request further down when
  // ExportPathProblem looks at it.
  const ExportRequest& r = options.request;
  if (!r.WantsAnything() && !options.preset)
    throw UsageError{
        "nothing to write: give --png16, --r16, --heights, --raw, --texture, --glb, --normals, "
        "--exr and/or --for"};
  // --simplify is looked up by count because its field has a default that cannot show whether the
  // user set it.
  if (r.glb.empty() && (r.mesh.sea || app.count("--simplify") > 0))
    throw UsageError{"--sea and --simplify shape the mesh: give --glb too"};
  if (!options.cameraPath.empty()) {
    // For Blender the preset writes a mesh itself, so a flight has somewhere to go even without
    // --glb.
    const bool blender = options.preset && options.preset->engine == Engine::kBlender;
    if (r.glb.empty() && !blender)
      throw UsageError{"--camera-path goes into a mesh: give --glb or --for blender"};
    try {
      // Read during option checking, so that a flight file that is missing or broken ends as a bad
      // option before a tile is made.
      options.request.mesh.cameraPath = ReadFlightPath(options.cameraPath);
    } catch (const FlightPathError& e) {
      throw UsageError{e.what()};
    }
    // Needs both the flight just stored and the final world seed, whether that came from --world
    // or from the place.
    CheckFlightWorld(options, app);
  }
  if (const std::string problem = ExportPathProblem(r); !problem.empty()) throw UsageError{problem};
  // Tested after CompletePlace has settled the source. A --world next to --place never gets this
  // far.
  if (app.count("--world") > 0 && options.source == Source::kSeed)
    throw UsageError{"--world goes with --at or --region (a tile seed alone has no world)"};
  // Presets are left out because CompletePreset has already held them to limits of their own.
  if (options.source == Source::kRegion && !options.preset) {
    const std::string refusal =
        RegionRefusal(options.gridX, options.gridZ, options.gridX1, options.gridZ1, !r.glb.empty());
    if (!refusal.empty()) throw UsageError{refusal};
  }
  // OneOfCheck lets three names through, so the last two branches are reached only when --painter
  // was not given. They pick the built-in painter for a bare seed and the program's for grid
  // positions.
  options.painter = options.painterName == "program"   ? Painter::kProgram
                    : options.painterName == "default" ? Painter::kDefault
                    : options.painterName == "cover"   ? Painter::kCover
                    : options.source == Source::kSeed  ? Painter::kDefault
                                                       : Painter::kProgram;
  // hardware_concurrency may return 0 when the number of cores is unknown, hence the floor of 1.
  if (options.jobs == 0) options.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
}

// Shown at the end of --help. It repeats facts that are set elsewhere, such as the exit statuses
// and the texture scale, so a change to those has to be made here as well.
constexpr const char* cFooter =
    "Every file gets a JSON sidecar beside it (FILE.json, its extension replaced): height\n"
    "mapping, cell size, world seed, tile position(s) and seed(s), version.\n"
    "\n"
    "Axes: terrain x runs east and terrain z north (the program's camera starts looking\n"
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
    "  (the tile east or north of the seam); larger regions than the limits above are\n"
    "  refused before any work. Progress goes to the error output.\n"
    "Files: each is written under a temporary name and renamed once every file of the\n"
    "  export is complete; when one cannot be written, none is (files already there stay\n"
    "  as they were) and the error names it.\n"
    "Engines: --for unity|unreal|godot|blender --out DIR writes what that engine imports\n"
    "  and IMPORT.txt with the values for its import dialog; heights on the archipelago's\n"
    "  fixed range (-50 .. 50 property units) unless --height-range (for godot widened\n"
    "  to whole metres, as its importers take them); one world unit is a metre.\n"
    "  Resampling to the engine's size: the mean of the linearly interpolated heights\n"
    "  over each new sample's footprint (exact on slopes, no new peaks or pits).\n"
    "Exit status: 0 done, 1 a file could not be written (nothing written), 2 bad options\n"
    "  (an output that is a file the run reads; a flight of another world without\n"
    "  --force; a place code the tool cannot use), 3 --at names a position of open sea (or\n"
    "  --place a place over it; nothing written), 4 a file exists (give --force; nothing\n"
    "  written).";

// Parses the command line into `options`: nullopt to go on, or the exit status.
std::optional<int> ParseToolCommandLine(int argc, char** argv, ToolOptions& options) {
  // `app` lives through Complete as well as the parse, because Complete and its helpers ask it
  // which options were given.
  CLI::App app{
      "Generates land tiles (islands on 128-cell maps) as the archipelago does, at the\n"
      "program's settings, and writes them for other tools.",
      "nesoria_tile"};
  SetUpCommandLine(app, std::string("nesoria_tile ") + cNesoriaVersion);
  app.footer(cFooter);
  // These hold arguments that need more than one look. The parser writes to them by reference and
  // Complete reads them, after which they are no longer needed: what matters has moved into
  // `options`.
  std::string at, region, range;
  PresetOptions preset;
  PlaceOptions place;
  SetUpOptions(app, options, at, region, range, preset, place);
  // Leaves out argv[0], the name the program was started under.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<int> status = ParseCommandLine(app, args, std::cout, std::cerr))
    return status;
  try {
    // Combinations are checked after the parse has succeeded, so the checks of single options have
    // passed by then.
    Complete(options, app, at, region, range, preset, place);
  } catch (const UsageError& e) {
    std::cerr << "nesoria_tile: " << e.message << " (try --help)\n";
    return cBadOptions;
  }
  return std::nullopt;
}

// Looks the name up in the --images directory, which is the working directory unless the option
// says otherwise.
Bitmap24 LoadImage(const ToolOptions& options, const char* name) {
  return LoadJPGtexture((std::filesystem::path(options.imagesDir) / name).string());
}

// Reads image files for kProgram, so callers put it off until they know there is something to
// paint. The settings go along because a place may have its own.
OnDrawTextureEvent MakePainter(const ToolOptions& options) {
  switch (options.painter) {
    case Painter::kProgram:
      return ProgramPainter(
          LoadLandCoverImages([&](const char* name) { return LoadImage(options, name); }),
          options.settings);
    case Painter::kCover: {
      // A landscape set up just to ask for its beach height, which the cover painter takes as its
      // one input. No tile is grown with it.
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

// A maker of the options' world and settings.
std::unique_ptr<TileMaker> MakerFor(const ToolOptions& options) {
  // Starts with an empty painter, because the callers ask the maker questions, such as whether a
  // position is open sea, before any image needs to be read.
  auto maker = std::make_unique<TileMaker>(OnDrawTextureEvent{}, options.worldSeed);
  // Without a place the maker keeps the defaults it was built with.
  if (options.settings) maker->SetSettings(*options.settings);
  return maker;
}

// Takes the request by value, since the sea image is added to it here while the options stay
// const.
int RunTile(const ToolOptions& options, ExportRequest request) {
  const std::unique_ptr<TileMaker> owned = MakerFor(options);
  TileMaker& maker = *owned;
  int32_t seed = options.seed;
  const bool fromSeed = options.source == Source::kSeed;
  if (!fromSeed) {
    // Asked first, so that a position without land ends the run before images are read or a tile
    // is grown. A bare seed has no position and skips the question.
    if (maker.ShowsOpenSea(options.gridX, options.gridZ)) {
      std::printf("tile (%d, %d): open sea, no land tile there: nothing written\n", options.gridX,
                  options.gridZ);
      return cOpenSea;
    }
    // Replaces the --seed value with the one the archipelago derives for this position, so the
    // tile matches the one shown there.
    seed = maker.TileSeed(options.gridX, options.gridZ);
  }
  maker.SetPainter(MakePainter(options));  // the images are read only for land
  if (request.mesh.sea) request.mesh.seaImage = LoadImage(options, cSeaImage);
  // The last argument is false when no output needs a texture.
  const MadeTile made = maker.Make(options.gridX, options.gridZ, seed, request.WantsTexture());
  std::printf("tile %s, seed %d: fractal seed %d, amplitude %d, roughness %.4f\n",
              made.name.c_str(), seed, made.fractalSeed, made.amplitude, double(made.roughness));
  // A single tile is described as a region whose two corners are equal, so WriteExports takes the
  // same form from here and from RunRegion.
  ExportArea area;
  area.x0 = area.x1 = options.gridX;
  area.z0 = area.z1 = options.gridZ;
  area.fromSeed = fromSeed;
  area.tileSize = maker.LandTileSize();
  area.textureScale = maker.TextureScale();
  area.worldSeed = options.worldSeed;
  area.settings = options.settings;
  area.tiles.push_back({options.gridX, options.gridZ, seed, false});
  area.heights = made.heights;
  area.texture = made.texture;
  area.seaLevel = maker.SeaLevel();
  area.openSeaHeight = maker.BorderDepth();
  area.scale = maker.Scale();
  PrintReport(WriteExports(area, request));
  return cDone;
}

// The counterpart of RunTile for a rectangle. Open sea does not end the run here: such tiles are
// part of the map and are counted in the report.
int RunRegion(const ToolOptions& options, const ExportRequest& requestIn) {
  ExportRequest request = requestIn;
  if (request.mesh.sea) request.mesh.seaImage = LoadImage(options, cSeaImage);
  RegionRequest region;
  region.x0 = options.gridX;
  region.z0 = options.gridZ;
  region.x1 = options.gridX1;
  region.z1 = options.gridZ1;
  region.withTexture = request.WantsTexture();
  // The same number is set twice: in the region for making the tiles, and in the request for
  // writing the files.
  region.jobs = options.jobs;
  request.jobs = options.jobs;
  region.worldSeed = options.worldSeed;
  region.settings = options.settings;
  region.painter = MakePainter(options);
  // The program's texture needs the sea picture even without --sea. When the mesh has loaded it
  // already, that copy is used and the file is not read a second time.
  if (region.withTexture && options.painter == Painter::kProgram)
    region.seaImage = request.mesh.sea ? request.mesh.seaImage : LoadImage(options, cSeaImage);
  // The second argument tells the bar whether the error output is a terminal or has been sent to a
  // file or pipe.
  ProgressBar bar(stderr, isatty(fileno(stderr)) == 1);
  // Holds `bar` by reference, so the bar must stay alive for as long as MakeRegion may report
  // progress.
  region.onProgress = [&bar](const RegionProgress& p) { bar.Update(p.done, p.total, p.seconds); };
  ExportArea area = MakeRegion(region);
  // Ends the bar before the summary is printed, as both may appear on the same terminal.
  bar.Finish();
  // area.tiles lists open sea along with land, so the number of islands is the size less this
  // count: 12 tiles with 5 of sea are 7 islands.
  const int64_t sea = std::count_if(area.tiles.begin(), area.tiles.end(),
                                    [](const AreaTile& t) { return t.openSea; });
  std::printf("region (%d, %d) to (%d, %d): %d x %d tiles, %lld islands, %lld open sea, %d jobs\n",
              area.x0, area.z0, area.x1, area.z1, area.TilesX(), area.TilesZ(),
              (long long)(int64_t(area.tiles.size()) - sea), (long long)sea, options.jobs);
  PrintReport(WriteExports(area, request));
  return cDone;
}

// A file a run reads or writes, and the option that makes it do so, for messages.
struct Output {
  // Used for inputs as well as outputs, so that ReadsNoOutput can compare two lists of one type.
  std::filesystem::path path;
  std::string why;
};

// Every file the request writes, sidecars included, with the option that writes it.
std::vector<Output> Outputs(const ExportRequest& r) {
  std::vector<Output> outputs;
  // Ties each option to its field. An output left out of this table would not be compared with the
  // files the run reads.
  const std::pair<const char*, const std::string*> asked[] = {
      {"--png16", &r.png16},     {"--r16", &r.r16}, {"--heights", &r.pgm},     {"--raw", &r.raw},
      {"--texture", &r.texture}, {"--glb", &r.glb}, {"--normals", &r.normals}, {"--exr", &r.exr}};
  for (const auto& [option, file] : asked) {
    if (file->empty()) continue;
    const std::string given = std::string(option) + " " + *file;
    outputs.push_back({*file, given + " writes it"});
    // The extension is replaced, not added to: "map.png" has its sidecar in "map.json". Two
    // outputs that differ in extension alone therefore name the same sidecar.
    outputs.push_back(
        {std::filesystem::path(*file).replace_extension(".json"), "it is the sidecar of " + given});
  }
  return outputs;
}

// Every file the run reads: the flight, and the program's images when it paints with them or
// lays the sea.
std::vector<Output> Inputs(const ToolOptions& options) {
  std::vector<Output> inputs;
  if (!options.cameraPath.empty())
    inputs.push_back({options.cameraPath, "--camera-path " + options.cameraPath});
  // Lists all the images even when just the sea picture is needed, as with --sea and another
  // painter. An export for an engine always counts, because RunPreset loads them whatever the
  // painter field says.
  if (options.preset || options.painter == Painter::kProgram || options.request.mesh.sea)
    for (const char* image : cLandCoverImageFiles)
      inputs.push_back(
          {std::filesystem::path(options.imagesDir) / image,
           std::string("the image ") + image + " (--images " + options.imagesDir + ")"});
  return inputs;
}

// Whether two names are one file: the same file when both exist (hard and symbolic links
// too), or else the same path once its symbolic links and dots are resolved.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // Compares the files themselves, which finds two names linked to one file. It cannot confirm a
  // match when a file is missing, and the comparison of paths below takes over.
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  // Resolves the part of the path that exists and tidies the rest, so an output not yet written
  // can be compared too: "new/../Sea.jpg" and "Sea.jpg" come out alike.
  const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

// Refuses, before any work, a run that would replace a file it reads (--force or not): true to
// go on.
bool ReadsNoOutput(const ToolOptions& options, const std::vector<Output>& outputs) {
  // Compares each input with each output and stops at the first match. Both lists are short, so
  // the number of file system calls stays small.
  for (const Output& in : Inputs(options))
    for (const Output& out : outputs)
      if (SameFile(in.path, out.path)) {
        std::fprintf(stderr,
                     "nesoria_tile: %s is read by this run (%s) and would be replaced by it (%s): "
                     "give the output another name; nothing written\n",
                     in.path.string().c_str(), in.why.c_str(), out.why.c_str());
        return false;
      }
  return true;
}

// Stops before any work when a file to be written exists, unless --force: true to go on.
bool MayWrite(const ToolOptions& options, const std::vector<std::filesystem::path>& files) {
  if (options.force) return true;
  // symlink_status looks at the link and not at its target, so a link that points nowhere counts
  // as an existing file. A plain exists(f) would follow it and answer no.
  for (const std::filesystem::path& f : files)
    if (std::filesystem::exists(std::filesystem::symlink_status(f))) {
      std::fprintf(stderr, "nesoria_tile: %s exists: give --force to replace it; nothing written\n",
                   f.string().c_str());
      return false;
    }
  return true;
}

// The steps go from cheap to costly: open sea, the plan, an empty part, clashes between files, and
// only then the images, the folder and the tiles. A refusal thus comes before anything is created.
int RunPreset(const ToolOptions& options) {
  const PresetRequest& preset = *options.preset;
  RegionRequest region;
  region.x0 = options.gridX;
  region.z0 = options.gridZ;
  // For --at the second corner was never set, so the first is used again and the region is one
  // tile.
  region.x1 = options.source == Source::kRegion ? options.gridX1 : options.gridX;
  region.z1 = options.source == Source::kRegion ? options.gridZ1 : options.gridZ;
  region.worldSeed = options.worldSeed;
  region.settings = options.settings;
  region.jobs = options.jobs;
  // This maker answers two questions, whether the position is open sea and what height range the
  // archipelago has. The tiles themselves come from WritePreset.
  const std::unique_ptr<TileMaker> facts = MakerFor(options);
  if (options.source == Source::kAt) {
    if (facts->ShowsOpenSea(options.gridX, options.gridZ)) {
      std::printf("tile (%d, %d): open sea, no land tile there: nothing written\n", options.gridX,
                  options.gridZ);
      return cOpenSea;
    }
  }
  // 32 bits are enough here, because CompletePreset has already refused regions above its limits.
  const int32_t tilesX = region.x1 - region.x0 + 1, tilesZ = region.z1 - region.z0 + 1;
  // The same inputs as in CompletePreset, so the sizes are known to be accepted. With 128 cells a
  // tile, 3 x 2 tiles make 385 x 257 samples, since joined tiles share their seams.
  const PresetPlan plan = PlanPreset(preset, SamplesFor(tilesX), SamplesFor(tilesZ));
  const int64_t tiles = int64_t(plan.tilesX) * plan.tilesY;
  // Parts count from 0. An export of 4 tiles has work for parts 0 to 3, so --shard 4/8 finds
  // nothing.
  if (preset.shard.index >= tiles) {
    // Right for an array job with more parts than tiles, but never silent.
    std::fprintf(stderr,
                 "nesoria_tile: --shard %d/%d: the export has %lld tiles, none of them in part "
                 "%d: nothing to write\n",
                 preset.shard.index, preset.shard.count, (long long)tiles, preset.shard.index);
    // Success, not an error: the other parts hold all the files, and a failure status here would
    // mark the whole job as failed.
    return cDone;
  }
  std::vector<Output> outputs;
  for (const std::filesystem::path& f : PresetFiles(plan, preset))
    outputs.push_back({f, "--for " + std::string(EngineName(preset.engine)) + " --out " +
                              preset.out.string() + " writes it"});
  // Comes before MayWrite because --force silences that one. The clash with an input must be found
  // in either case.
  if (!ReadsNoOutput(options, outputs)) return cBadOptions;
  if (!MayWrite(options, PresetFiles(plan, preset))) return cFileExists;
  // Loads the images once the file checks have passed. The region gets a cover painter here, where
  // RunRegion sets a plain painter.
  region.coverPainter = ProgramCoverPainter(
      LoadLandCoverImages([&](const char* name) { return LoadImage(options, name); }),
      options.settings);
  // Starts from fresh options and takes over just the flight. Nothing the user asked for is lost:
  // --sea and --simplify need --glb, which --for does not allow.
  MeshOptions mesh;
  mesh.cameraPath = options.request.mesh.cameraPath;
  if (plan.textureAndMesh) {
    // One load serves twice, for the region's texture and for the sea surface in the mesh.
    region.seaImage = LoadImage(options, cSeaImage);
    mesh.sea = true;
    mesh.seaImage = region.seaImage;
  }
  ProgressBar bar(stderr, isatty(fileno(stderr)) == 1);
  region.onProgress = [&bar](const RegionProgress& p) { bar.Update(p.done, p.total, p.seconds); };
  // Throws when the folder cannot be made, which main reports as a failed write. A folder that is
  // already there is no error.
  std::filesystem::create_directories(preset.out);
  // A --height-range from the user wins. Otherwise the range is the archipelago's and not this
  // export's own, so that separate exports get the same scale and fit together.
  const PresetReport report =
      WritePreset(region, preset, plan,
                  options.request.heightRange ? *options.request.heightRange
                                              : ArchipelagoHeightRange(facts->Landscape()),
                  mesh);
  bar.Finish();
  for (const std::string& line : report.lines)
    std::printf("%s\n", line.c_str());
  return cDone;
}

// What a place code named, on the standard output.
void PrintPlace(const ToolOptions& options) {
  WorldSettings defaults = ProgramDefaultSettings();
  // Gives the defaults the place's world before comparing, so that a different world alone does
  // not count as settings of its own.
  defaults.worldSeed = options.worldSeed;
  const bool own = Compare(defaults, *options.settings).generation;
  std::printf("place: world %d, land tile (%d, %d), %s\n", options.worldSeed, options.placeTile.x,
              options.placeTile.z,
              own ? "made with the place's own settings" : "at the program's settings");
}

// An engine export goes its own way because the files it writes are known only after planning. The
// other exports have their clashes and existing files checked here, before RunTile or RunRegion
// starts.
int Run(const ToolOptions& options) {
  // PrintPlace reads `settings` without testing it, so this condition has to stay in front of the
  // call.
  if (options.settings) PrintPlace(options);
  if (options.preset) return RunPreset(options);
  if (!ReadsNoOutput(options, Outputs(options.request))) return cBadOptions;
  const std::vector<std::string> files = ExportFiles(options.request);
  // The names come as strings and MayWrite wants paths, so the braces build a list of paths from
  // the range.
  if (!MayWrite(options, {files.begin(), files.end()})) return cFileExists;
  ExportRequest request = options.request;
  return options.source == Source::kRegion ? RunRegion(options, request)
                                           : RunTile(options, request);
}

}  // namespace
}  // namespace nesoria

int main(int argc, char** argv) {
  using namespace nesoria;
  ToolOptions options;
  // A value here means the program is finished, and it is the exit status to return. Without one,
  // `options` is complete and checked.
  if (const std::optional<int> status = ParseToolCommandLine(argc, argv, options)) return *status;
  KeepFreedMemoryForTiles();
  try {
    return Run(options);
  } catch (const std::exception& e) {
    // Failures thrown during the run end here with status 1. Refusals found by the run functions
    // come back as return values instead, with their own statuses and messages.
    std::fprintf(stderr, "nesoria_tile: %s; nothing written\n", e.what());
    return cWriteFailed;
  }
}
