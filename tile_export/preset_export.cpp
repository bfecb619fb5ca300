// Writing an engine's export into its folder, tile by tile, with terrain.json and IMPORT.txt.
#include "tile_export/preset_export.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "archipelago/version.h"
#include "platform/base/format.h"
#include "platform/files/file_batch.h"
#include "platform/image/image_file.h"
#include "tile_export/exr_heights.h"
#include "tile_export/heightmap_files.h"
#include "tile_export/import_notes.h"
#include "tile_export/layer_weights.h"
#include "tile_export/normal_map.h"
#include "tile_export/resample.h"
#include "tile_export/settings_sidecar.h"
#include "tile_export/tile_maker.h"

namespace nesoria {

namespace {

namespace fs = std::filesystem;

// Writes an export tile by tile. For each tile its shard takes, WritePreset makes just the land
// tiles the samples draw on, resamples heights and cover shares, and hands the files to one batch,
// committed after the loop and the two text files. PresetFiles lists the paths and PresetFileNames
// the name patterns from the same plan flags, so a new kind of file has to be added in all three.
// Grids stay south first in memory and are turned as images are written. LayerNames follows the
// cover numbering, which is also the order of the weights.
std::vector<std::string> LayerNames() {
  std::vector<std::string> names;
  for (int k = 0; k < cLandCoverCount; ++k)
    names.push_back(LandCoverName(LandCover(k)));
  return names;
}

// Samples [x0, x0 + w) x [y0, y0 + h) of `grid`.
HeightGrid Part(const HeightGrid& grid, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  // The bounds aren't checked here, so the caller must pass a rectangle that lies inside `grid`.
  HeightGrid part(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      part.At(x, y) = grid.At(x0 + x, y0 + y);
  return part;
}

// An 8-bit greyscale PNG, north up, of weights laid out south first.
void WriteGreyWeights(std::FILE* file, const std::string& name, const WeightMap& weights, int32_t w,
                      int32_t h) {
  // Image row 0 is taken from the last row of the weights; `weights` has to hold exactly w * h
  // values.
  std::vector<uint8_t> rows(weights.size());
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(weights.begin() + std::ptrdiff_t(size_t(h - 1 - y) * size_t(w)), w,
                rows.begin() + std::ptrdiff_t(size_t(y) * size_t(w)));
  WritePng8(file, name, w, h, 1, rows);
}

// Four layers (from `first`) as one RGBA PNG, north up. Where a map has fewer than four
// layers, the channels without one hold 0: engines read every channel as a weight (HTerrain's
// 16-layer shader among them). Image editors that drop the colour under alpha 0 are a matter
// for IMPORT.txt's advice, not for the data.
void WriteSplatmap(std::FILE* file, const std::string& name,
                   const std::array<WeightMap, cLandCoverCount>& weights, int first, int32_t w,
                   int32_t h) {
  // One pixel is four bytes, so channel c of pixel (x, y) is at (y * w + x) * 4 + c. With six
  // covers and `first` 4, channels 0 and 1 read layers 4 and 5, while 2 and 3 stay 0.
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] =
            first + c < cLandCoverCount
                ? weights[size_t(first + c)][size_t(h - 1 - y) * size_t(w) + size_t(x)]
                : 0;
  WritePng8(file, name, w, h, 4, rgba);
}

// A tile's land-tile rectangle: the land tiles (region indices, inclusive) holding the
// source samples [s0, s1]. A sample on a seam belongs to the tile east or north of it, so
// the rectangle's own last edge is never read.
struct Span {
  int32_t first, last;
};
Span LandTiles(int32_t s0, int32_t s1, int32_t tileSize, int32_t tiles) {
  // The clamp is for the far edge: with tiles of 256 cells and 2 tiles, sample 512 would give tile
  // 2, but it is the closing edge of tile 1.
  return {s0 / tileSize, std::min(tiles - 1, s1 / tileSize)};
}

// Whole metres around `range` (property units, `metresPerUnit` a unit): Godot's importers
// take whole metres only, and the samples must mean exactly what is typed there.
std::pair<double, double> WholeMetres(std::pair<double, double> range, double metresPerUnit) {
  // Rounds outwards, so the range never shrinks, and converts back to property units for the
  // mapping. At 0.5 m a unit, -10.5 .. 20.25 is -5.25 .. 10.125 m, widens to -6 .. 11 m and
  // returns as -12 .. 22.
  return {std::floor(range.first * metresPerUnit) / metresPerUnit,
          std::ceil(range.second * metresPerUnit) / metresPerUnit};
}

// A few samples of the whole, for a reader to check the heights and the orientation against:
// the corners, the centre, the highest sample and the highest of each quarter (which no
// flip or turn leaves in place on an island, as it may the corners on the sea floor).
// Column from the west, row from the north, height in metres.
nlohmann::json Landmarks(const HeightGrid& heights, double heightUnit) {
  const int32_t w = heights.width, h = heights.height;
  // Landmark rows count from the north as in the images, while the grid's rows start in the south.
  const auto height = [&](int32_t column, int32_t row) { return heights.At(column, h - 1 - row); };
  const auto at = [&](int32_t column, int32_t row) {
    return nlohmann::json{{"column", column},
                          {"row", row},
                          {"height_world", double(height(column, row)) * heightUnit}};
  };
  // The highest sample of columns [c0, c1) and rows [r0, r1), the first in row order.
  const auto highest = [&](int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    // Starts from the rectangle's first sample and moves on a strictly greater height, so equal
    // peaks give the northernmost row, then the westernmost column.
    int32_t column = c0, row = r0;
    for (int32_t r = r0; r < r1; ++r)
      for (int32_t c = c0; c < c1; ++c)
        if (height(c, r) > height(column, row)) {
          column = c;
          row = r;
        }
    return at(column, row);
  };
  // With an odd size the middle line belongs to no quarter: of 5 columns, the quarters take 0 and
  // 1 or 3 and 4, and the centre is column 2.
  const int32_t cw = w / 2, ch = h / 2;
  return {{"north_west", at(0, 0)},
          {"north_east", at(w - 1, 0)},
          {"south_west", at(0, h - 1)},
          {"south_east", at(w - 1, h - 1)},
          {"centre", at(cw, ch)},
          {"highest", highest(0, 0, w, h)},
          {"highest_north_west_quarter", highest(0, 0, cw, ch)},
          {"highest_north_east_quarter", highest(w - cw, 0, w, ch)},
          {"highest_south_west_quarter", highest(0, h - ch, cw, h)},
          {"highest_south_east_quarter", highest(w - cw, h - ch, w, h)}};
}

}  // namespace

// Names for terrain.json. A tiled plan gives one pattern per kind of file, with {i} and {j} left
// as text, so the list doesn't depend on the shard or on the number of tiles.
std::vector<std::string> PresetFileNames(const PresetPlan& plan) {
  const auto name = [&](const std::string& stem, const std::string& extension) {
    return plan.tiled ? stem + "_x{i}_y{j}" + extension : stem + extension;
  };
  std::vector<std::string> names;
  for (HeightFormat f : plan.heights)
    names.push_back(name("heightmap", plan.HeightExtension(f)));
  if (plan.greyWeights)
    for (const std::string& layer : LayerNames())
      names.push_back(name("weight_" + layer, ".png"));
  names.push_back(name("normals", ".png"));
  if (plan.splatmaps) {
    names.push_back("splatmap0.png");
    names.push_back("splatmap1.png");
  }
  if (plan.textureAndMesh) {
    names.push_back("texture.png");
    names.push_back("terrain.glb");
  }
  names.push_back("terrain.json");
  names.push_back("IMPORT.txt");
  return names;
}

// Lists real paths, limited to what this request's shard is to write, whereas PresetFileNames
// describes the whole export.
std::vector<fs::path> PresetFiles(const PresetPlan& plan, const PresetRequest& request) {
  std::vector<fs::path> files;
  const fs::path& out = request.out;
  for (int32_t j = 0; j < plan.tilesY; ++j)
    for (int32_t i = 0; i < plan.tilesX; ++i) {
      // Tiles are numbered row by row: in a plan 3 tiles wide, i 2 of j 1 is number 5. WritePreset
      // uses the same formula, and the two must agree or the list names files another shard
      // writes.
      if (!request.shard.Takes(int64_t(j) * plan.tilesX + i)) continue;
      for (HeightFormat f : plan.heights)
        files.push_back(out / plan.FileName("heightmap", plan.HeightExtension(f), i, j));
      if (plan.greyWeights)
        for (const std::string& layer : LayerNames())
          files.push_back(out / plan.FileName("weight_" + layer, ".png", i, j));
      files.push_back(out / plan.FileName("normals", ".png", i, j));
    }
  if (plan.splatmaps) {
    files.push_back(out / "splatmap0.png");
    files.push_back(out / "splatmap1.png");
  }
  if (plan.textureAndMesh) {
    files.push_back(out / "texture.png");
    files.push_back(out / "terrain.glb");
  }
  // The two text files describe the whole export, so they belong to the first shard alone.
  if (request.shard.First()) {
    files.push_back(out / "terrain.json");
    files.push_back(out / "IMPORT.txt");
  }
  return files;
}

// `range` is in property units and holds for the whole export. `makeArea`, if set, stands in for
// MakeRegion and must return the very land tiles it is asked for, because the sample offsets below
// are worked out from the request. The functions given to the batch capture loop variables by
// reference, so they rely on Write running them before it returns.
PresetReport WritePreset(const RegionRequest& region, const PresetRequest& request,
                         const PresetPlan& plan, std::pair<double, double> range,
                         const MeshOptions& mesh,
                         const std::function<ExportArea(const RegionRequest&)>& makeArea) {
  // Used just for its sizes and scale; the terrain itself comes from the areas made in the loop.
  TileMaker facts({}, region.worldSeed);
  const int32_t size = facts.LandTileSize(), scale = facts.TextureScale();
  const WorldScale world = facts.Scale();
  const double metresPerUnit = world.heightUnit * VerticalScalingFactor;
  // Has to come before the mapping is built, so that samples 0 and 65535 mean exactly the whole
  // metres printed for the importer.
  if (plan.engine == Engine::kGodot) range = WholeMetres(range, metresPerUnit);
  // One mapping for all tiles: a range taken from each tile would give the same height different
  // values on the two sides of a shared edge.
  const HeightMapping mapping = HeightMapping::FixedRange(range.first, range.second);
  const int32_t regionTilesX = region.x1 - region.x0 + 1, regionTilesY = region.z1 - region.z0 + 1;
  // The axes span the whole export, not a tile, so a sample on a shared edge has the same
  // footprint in both tiles.
  const ResampleAxis xAxis(plan.sourceX, plan.samplesX), yAxis(plan.sourceY, plan.samplesY);
  // n samples enclose n - 1 cells, so the extent runs from the first sample to the last and stays
  // the same after resampling; just the cell size changes.
  const double extentX = (plan.sourceX - 1) * world.cellSize;
  const double extentY = (plan.sourceY - 1) * world.cellSize;
  const double cellX = extentX / (plan.samplesX - 1), cellY = extentY / (plan.samplesY - 1);
  const fs::path& out = request.out;
  FileBatch batch;
  PresetReport report;
  int64_t clamped = 0;
  nlohmann::json meshFacts;  // the glb's, once written
  nlohmann::json landmarks;  // an untiled export's

  for (int32_t j = 0; j < plan.tilesY; ++j)
    for (int32_t i = 0; i < plan.tilesX; ++i) {
      if (!request.shard.Takes(int64_t(j) * plan.tilesX + i)) continue;
      const int32_t tx0 = plan.TileX0(i), ty0 = plan.TileY0(j);
      const int32_t tw = plan.TileWidth(i), th = plan.TileHeight(j);
      // One sample more on every side the whole has, for the normals' differences.
      const int32_t mx0 = std::max(0, tx0 - 1), my0 = std::max(0, ty0 - 1);
      // Inclusive ends: tx0 + tw is already the sample after the tile's last. In a whole of 9
      // samples, a tile at 4 with width 5 gets margins 3 to 8, with nothing added in the east
      // where the whole ends.
      const int32_t mx1 = std::min(plan.samplesX - 1, tx0 + tw),
                    my1 = std::min(plan.samplesY - 1, ty0 + th);
      // Goes from output samples, margin included, to the source samples they average and on to
      // the land tiles holding those, so that no more terrain is made than this tile needs.
      const Span lx = LandTiles(xAxis.FirstSource(mx0), xAxis.LastSource(mx1), size, regionTilesX);
      const Span ly = LandTiles(yAxis.FirstSource(my0), yAxis.LastSource(my1), size, regionTilesY);
      RegionRequest part = region;
      // Span counts from the region's own corner; the request needs the archipelago's tile
      // numbers.
      part.x0 = region.x0 + lx.first;
      part.x1 = region.x0 + lx.last;
      part.z0 = region.z0 + ly.first;
      part.z1 = region.z0 + ly.last;
      // Covers are requested for any plan, since the shares below are computed whether or not
      // weight files are written, and CoverShares throws on a size that doesn't match.
      part.withCovers = true;
      part.withTexture = plan.textureAndMesh;
      ExportArea area = makeArea ? makeArea(part) : MakeRegion(part);
      // Where the area's first sample lies in the whole source grid. With 256 cells a tile and
      // lx.first 2 that is sample 512; the resampling needs it because the axes count from the
      // region's corner.
      const int32_t sx0 = lx.first * size, sy0 = ly.first * size;
      // Keeps the margin for the normals; `heights` is the same data cut to the tile itself, for
      // the height files.
      const HeightGrid window = ResampleWindow(area.heights, sx0, sy0, xAxis, yAxis, mx0, my0,
                                               mx1 - mx0 + 1, my1 - my0 + 1);
      const HeightGrid heights = Part(window, tx0 - mx0, ty0 - my0, tw, th);

      // Counted here once per tile rather than from the writers' return values, which would add up
      // the same samples again for each format. A sample on an edge shared by two tiles counts in
      // both.
      for (float h : heights.samples)
        clamped += double(h) < mapping.MinInternal() || double(h) > mapping.MaxInternal();
      // Needs the whole export in one grid; for a tiled plan the value stays null and terrain.json
      // leaves it out.
      if (!plan.tiled) landmarks = Landmarks(heights, world.heightUnit);
      for (HeightFormat f : plan.heights) {
        const fs::path path = out / plan.FileName("heightmap", plan.HeightExtension(f), i, j);
        batch.Write(path, [&](std::FILE* file) {
          if (f == HeightFormat::kExr) {
            WriteHeightsExr(file, path.string(), heights, world.heightUnit);
          } else if (f == HeightFormat::kPng16) {
            WriteHeightsPng16(file, path.string(), heights, mapping);
          } else if (plan.r16SouthFirst) {
            // The span views the bytes of `s`, two a value, so `s` must live until WriteBytes
            // returns.
            Samples16 s = mapping.Apply(heights, RowOrder::kSouthFirst);
            WriteBytes(
                file, path.string(),
                std::span(reinterpret_cast<const uint8_t*>(s.values.data()), s.values.size() * 2));
          } else {
            WriteHeightsR16(file, path.string(), heights, mapping);
          }
        });
      }
      const std::array<HeightGrid, cLandCoverCount> shares =
          CoverShares(area.covers, area.heights.width, area.heights.height, scale);
      if (plan.greyWeights) {
        // Weights need no neighbours, so this window is the bare tile, without the margin the
        // heights have.
        const auto weights = ResampledWeights(shares, sx0, sy0, xAxis, yAxis, tx0, ty0, tw, th);
        for (int k = 0; k < cLandCoverCount; ++k) {
          const fs::path path =
              out /
              plan.FileName(std::string("weight_") + LandCoverName(LandCover(k)), ".png", i, j);
          batch.Write(path, [&](std::FILE* file) {
            WriteGreyWeights(file, path.string(), weights[size_t(k)], tw, th);
          });
        }
      }
      if (plan.splatmaps) {  // untiled only
        // Splatmaps have a square size of their own, apart from the height samples, and so need
        // their own axes over the same source. The window starts at 0, 0 and covers everything,
        // which works because an untiled plan's single area holds the whole region.
        const ResampleAxis sxAxis(plan.sourceX, plan.splatSamples),
            syAxis(plan.sourceY, plan.splatSamples);
        const auto weights = ResampledWeights(shares, sx0, sy0, sxAxis, syAxis, 0, 0,
                                              plan.splatSamples, plan.splatSamples);
        // Map 0 starts at layer 0 and map 1 at layer 4.
        for (int m = 0; m < 2; ++m) {
          const fs::path path = out / ("splatmap" + std::to_string(m) + ".png");
          batch.Write(path, [&](std::FILE* file) {
            WriteSplatmap(file, path.string(), weights, 4 * m, plan.splatSamples,
                          plan.splatSamples);
          });
        }
      }
      const fs::path normals = out / plan.FileName("normals", ".png", i, j);
      batch.Write(normals, [&](std::FILE* file) {
        // Takes the window with its margin and the tile's place in it: the offset is 1, or 0 where
        // the tile begins at the edge of the whole. Passing the trimmed heights would make
        // one-sided slopes at the tile's borders and show a seam.
        WritePng(file, normals.string(),
                 NormalMap(window, world.heightUnit, cellX, cellY, plan.green, tx0 - mx0, ty0 - my0,
                           tw, th));
      });
      // These names carry no tile number, so a second tile would write to the same paths; the plan
      // may set this just for an untiled export.
      if (plan.textureAndMesh) {
        const fs::path texture = out / "texture.png", glb = out / "terrain.glb";
        batch.Write(texture, [&](std::FILE* file) {
          WritePng(file, texture.string(), area.texture, PngTop::kLastRow);
        });
        batch.Write(glb, [&](std::FILE* file) {
          // WriteGlb runs first, as its result is an argument of MeshSidecar. terrain.json picks
          // the facts up after the loop.
          meshFacts = MeshSidecar(area, mesh, WriteGlb(file, glb.string(), area, mesh));
        });
      }
    }

  if (request.shard.First()) {
    ExportMeasures measures;
    measures.extentX = extentX;
    measures.extentY = extentY;
    // The mapping's internal limits times heightUnit are metres, the unit of all the measures.
    measures.minHeight = mapping.MinInternal() * world.heightUnit;
    measures.maxHeight = mapping.MaxInternal() * world.heightUnit;
    // Going from metres to property units and back can leave a tiny fraction; rounding restores
    // the whole number WholeMetres chose.
    if (plan.engine == Engine::kGodot) {  // whole metres, as typed
      measures.minHeight = std::round(range.first * metresPerUnit);
      measures.maxHeight = std::round(range.second * metresPerUnit);
    }
    measures.layers = LayerNames();
    // Converted to double before multiplying, so large tile numbers can't overflow. Tile 3 with
    // 256 cells of 2 m lies 1536 m east; negative tile numbers give negative positions.
    measures.west = double(region.x0) * size * world.cellSize;
    measures.south = double(region.z0) * size * world.cellSize;
    const std::string notes = ImportNotes(plan, measures);
    batch.Write(out / "IMPORT.txt",
                std::span(reinterpret_cast<const uint8_t*>(notes.data()), notes.size()));
    nlohmann::json j;
    j["program"] = "Nesoria";
    j["version"] = cNesoriaVersion;
    j["engine"] = EngineName(plan.engine);
    j["world_seed"] = region.worldSeed;
    // The key is left out when there are no settings or none to report, so a reader must not
    // expect it.
    if (region.settings)
      if (nlohmann::json own = SettingsOfItsOwn(*region.settings); !own.empty())
        j["settings"] = own;
    j["region"] = {{"x0", region.x0}, {"z0", region.z0}, {"x1", region.x1}, {"z1", region.z1}};
    j["samples"] = {{"columns", plan.samplesX}, {"rows", plan.samplesY}};
    j["source_samples"] = {{"columns", plan.sourceX}, {"rows", plan.sourceY}};
    j["resampled"] = plan.Resampled();
    j["resampling"] = "mean of the linearly interpolated heights over each new sample's footprint";
    j["cell_size_world"] = {{"x", cellX}, {"y", cellY}};
    j["world_unit"] = "metre";
    j["extent_world"] = {{"x", extentX}, {"y", extentY}};
    // Gives the limits twice, in property units and in metres; the metres are those printed in
    // IMPORT.txt, so the two files agree.
    j["height_mapping"] = {{"min_property", mapping.MinProperty()},
                           {"max_property", mapping.MaxProperty()},
                           {"min_world", measures.minHeight},
                           {"max_world", measures.maxHeight},
                           {"sample", "round((height - min) / (max - min) * 65535), clamped"}};
    j["files"] = PresetFileNames(plan);
    // Describes a format just when the plan writes it, so the exr and r16 keys are optional.
    const auto writes = [&](HeightFormat f) {
      return std::find(plan.heights.begin(), plan.heights.end(), f) != plan.heights.end();
    };
    if (writes(HeightFormat::kExr)) j["exr"] = "32-bit float heights in world units, channel Y";
    if (writes(HeightFormat::kR16))
      j["r16"] = {{"byte_order", "little-endian"},
                  {"first_row", plan.r16SouthFirst ? "south" : "north"}};
    j["orientation"] = "north up: first row north, first column west";
    j["layers"] = measures.layers;
    j["weights"] = "whole 255ths summing to 255 at every sample (largest remainder)";
    if (plan.splatmaps)
      j["splatmaps"] = {{"files", {"splatmap0.png", "splatmap1.png"}},
                        {"channels",
                         "RGBA, four layers a map in the order of layers; splatmap1.png: R cliff, "
                         "G snow, B 0, A 0 (no layer)"},
                        {"samples", plan.splatSamples}};
    j["normal_map"] = {{"green", NormalGreenName(plan.green)},
                       {"convention", plan.green == NormalGreen::kUp ? "OpenGL" : "DirectX"}};
    if (plan.tiled)
      j["tiles"] = {
          {"samples", plan.tileSamples},
          {"x", plan.tilesX},
          {"y", plan.tilesY},
          {"naming", "_x{i}_y{j}: i east from the west tile, j south from the north tile"},
          {"shared_edges", true}};
    // Still null when no mesh was written, and then the key is dropped instead of being stored as
    // null.
    if (!meshFacts.is_null()) j["mesh"] = meshFacts;
    if (!landmarks.is_null()) j["landmarks"] = landmarks;
    const std::string text = j.dump(2) + "\n";
    batch.Write(out / "terrain.json",
                std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Comes after all writes, so an exception on the way leaves before anything is committed, and
  // before the sizes are read, which are looked up by the files' final paths.
  batch.Commit();
  for (const fs::path& p : batch.Paths()) {
    std::error_code ec;
    // This overload reports failure through `ec` instead of throwing, and its return value is then
    // no size, so the line shows 0.
    const auto bytes = fs::file_size(p, ec);
    report.lines.push_back(
        Format("%s: %llu bytes", p.string().c_str(), (unsigned long long)(ec ? 0 : bytes)));
    report.files.push_back(p);
  }
  // The limits are in property units here, unlike the metres in the text files, and `clamped`
  // covers just the tiles this shard wrote.
  report.lines.push_back(Format("%s: %d x %d samples%s, %lld heights clamped to %.3f .. %.3f",
                                EngineName(plan.engine), plan.samplesX, plan.samplesY,
                                plan.Resampled() ? " (resampled)" : "", (long long)clamped,
                                mapping.MinProperty(), mapping.MaxProperty()));
  return report;
}

}  // namespace nesoria
