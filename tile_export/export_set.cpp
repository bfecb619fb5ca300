// Writing the files asked for from one exported area, each with its JSON sidecar.
#include "tile_export/export_set.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "archipelago/version.h"
#include "platform/base/format.h"
#include "platform/files/file_batch.h"
#include "platform/image/image_file.h"
#include "platform/jobs/parallel_tasks.h"
#include "tile_export/exr_heights.h"
#include "tile_export/heightmap_files.h"
#include "tile_export/settings_sidecar.h"

namespace nesoria {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Writes the requested files of one area and the JSON sidecars that describe them. Outputs is the
// single list of requested files, from which the path check, the file list, the sidecars and the
// report are all drawn. WriteExports fixes the height mapping first, since the writers, the
// clamped count and the sidecars share it. It then writes the data files into a batch, possibly in
// parallel, builds the sidecars from the results and commits last. It does not call
// ExportPathProblem itself, so clashing names have to be ruled out before it runs.
struct Output {
  const char* format;
  const std::string* file;
  const std::string& path() const { return *file; }
};

std::vector<Output> Outputs(const ExportRequest& r) {
  // The entries point into the request, which must outlive the list. The order matches the job
  // table in WriteExports, so the report's lines and files run in step; keep both the same when
  // adding a format.
  std::vector<Output> all = {{"png16", &r.png16},     {"r16", &r.r16},         {"pgm16", &r.pgm},
                             {"raw32", &r.raw},       {"texture", &r.texture}, {"glb", &r.glb},
                             {"normals", &r.normals}, {"exr32", &r.exr}};
  std::erase_if(all, [](const Output& o) { return o.path().empty(); });
  return all;
}

std::string SidecarPath(const std::string& path) {
  // Only the last extension is replaced, so "isle.png" and "isle.r16" both lead to "isle.json";
  // this is how files come to share a sidecar.
  return fs::path(path).replace_extension(".json").string();
}

// Counts the heights strictly outside the mapping's range, each comparison adding 0 or 1. A height
// exactly on a bound is not counted.
int64_t CountClamped(const HeightGrid& grid, const HeightMapping& mapping) {
  int64_t clamped = 0;
  for (float h : grid.samples)
    clamped += double(h) < mapping.MinInternal() || double(h) > mapping.MaxInternal();
  return clamped;
}

// Builds the part that is the same in every sidecar; WriteExports adds the "files" list to a copy
// for each. When a glb is requested, `mesh` must already hold the figures from writing it.
json SidecarBody(const ExportArea& area, const HeightMapping& mapping, int64_t clamped,
                 const ExportRequest& request, const MeshFigures& mesh) {
  const double cell = area.scale.cellSize, unit = area.scale.heightUnit;
  const double s = area.tileSize;
  json j;
  j["program"] = "Nesoria";
  j["version"] = cNesoriaVersion;
  j["world_seed"] = area.worldSeed;
  if (area.settings)
    if (json own = SettingsOfItsOwn(*area.settings); !own.empty()) j["settings"] = own;
  // The position takes one of three forms: a seed alone when there is no grid position, "tile"
  // with its position for a single tile, or "region" with every tile listed. at(0) throws if the
  // area has no tiles.
  if (area.fromSeed) {
    j["tile"] = {{"seed", area.tiles.at(0).seed}};
  } else if (area.tiles.size() == 1) {
    j["tile"] = {{"x", area.x0}, {"z", area.z0}, {"seed", area.tiles[0].seed}};
  } else {
    json tiles = json::array();
    for (const AreaTile& t : area.tiles)
      tiles.push_back({{"x", t.x}, {"z", t.z}, {"seed", t.seed}, {"open_sea", t.openSea}});
    j["region"] = {{"x0", area.x0},
                   {"z0", area.z0},
                   {"x1", area.x1},
                   {"z1", area.z1},
                   {"open_sea_height_property", area.openSeaHeight / VerticalScalingFactor},
                   {"tiles", tiles}};
  }
  j["samples"] = {{"columns", area.heights.width}, {"rows", area.heights.height}};
  j["height_mapping"] = {
      {"range", mapping.Fixed() ? "fixed" : "own"},
      {"min_property", mapping.MinProperty()},
      {"max_property", mapping.MaxProperty()},
      {"min_world", mapping.MinInternal() * unit},
      {"max_world", mapping.MaxInternal() * unit},
      {"sample", "round((height - min) / (max - min) * 65535), clamped to 0..65535"},
      {"clamped_samples", clamped}};
  j["cell_size_world"] = cell;
  j["height_unit_world"] = {{"per_property_unit", unit * VerticalScalingFactor},
                            {"per_internal_unit", unit}};
  j["sea_level"] = {{"property", area.seaLevel / VerticalScalingFactor},
                    {"world", double(area.seaLevel) * unit}};
  // Terrain x runs east and z north; the world has north at +Z and east at -X.
  const double westX = double(area.x0) * s, eastX = (double(area.x1) + 1) * s;
  // x1 and z1 are inclusive, so the far edge lies one tile further on: z0 = 2 and z1 = 3 with
  // tiles of 128 units run from 256 to 512.
  const double southZ = double(area.z0) * s, northZ = (double(area.z1) + 1) * s;
  // The x values are negated because the world's x axis points west, so west_x is greater than
  // east_x.
  j["world_bounds"] = {{"west_x", -cell * westX},
                       {"east_x", -cell * eastX},
                       {"south_z", cell * southZ},
                       {"north_z", cell * northZ}};
  j["axes"] = {{"world", "Y up, north +Z, east -X (glTF's forward +Z, right -X)"},
               {"png16_r16_texture", "first row north, first column west"},
               {"pgm_raw",
                "the map's order: first row (pgm) or outer index (raw) south-west, "
                "columns east, rows north"}};
  if (!request.normals.empty())
    j["normal_map"] = {
        {"green", NormalGreenName(request.normalGreen)},
        {"convention", request.normalGreen == NormalGreen::kUp ? "OpenGL" : "DirectX"},
        {"channels", "R east, G north (up) or south (down), B up"}};
  if (!request.exr.empty()) j["exr"] = "32-bit float heights in world units, channel Y, north up";
  if (!request.glb.empty()) j["mesh"] = MeshSidecar(area, request.mesh, mesh);
  return j;
}

// Two names of one file compare equal here (no file needs to exist).
std::string SameFile(const std::string& path) {
  // Relative names are resolved against the current folder and "." and ".." are folded away, so
  // "a/../b.png" and "b.png" give the same text.
  return fs::absolute(path).lexically_normal().string();
}

}  // namespace

// The names are all collected before any sidecar is checked, since a sidecar may clash with an
// output that comes later in the list. An output named "a.json" is refused too, as its sidecar
// would have that very name.
std::string ExportPathProblem(const ExportRequest& request) {
  std::set<std::string> outputs;
  for (const Output& o : Outputs(request))
    if (!outputs.insert(SameFile(o.path())).second) return o.path() + " is given for two outputs";
  for (const Output& o : Outputs(request))
    if (outputs.count(SameFile(SidecarPath(o.path()))))
      return o.path() + ": its sidecar " + SidecarPath(o.path()) + " would overwrite an output";
  return "";
}

std::vector<std::string> ExportFiles(const ExportRequest& request) {
  std::vector<std::string> files;
  // A shared sidecar is listed once, straight after the first file that uses it.
  std::set<std::string> sidecars;
  for (const Output& o : Outputs(request)) {
    files.push_back(o.path());
    if (sidecars.insert(SidecarPath(o.path())).second) files.push_back(SidecarPath(o.path()));
  }
  return files;
}

ExportReport WriteExports(const ExportArea& area, const ExportRequest& request) {
  // The mapping is chosen once, so that the 16-bit files and the sidecars agree on what 0 and
  // 65535 mean.
  const HeightMapping mapping =
      request.heightRange
          ? HeightMapping::FixedRange(request.heightRange->first, request.heightRange->second)
          : HeightMapping::OwnRange(area.heights);
  ExportReport report;
  report.clampedSamples = CountClamped(area.heights, mapping);
  const int32_t w = area.heights.width, h = area.heights.height;
  const std::string mappingText =
      Format("%d x %d, heights %.3f .. %.3f property units (%s) as 0 .. 65535", w, h,
             mapping.MinProperty(), mapping.MaxProperty(), mapping.Fixed() ? "fixed" : "own");
  const std::string clampedText =
      mapping.Fixed() ? Format(", %lld samples clamped", (long long)report.clampedSamples) : "";

  // Each file asked for, with the line that reports it once written.
  struct FileJob {
    // Refers to a string inside the request rather than holding a copy; an empty one marks a
    // format that was not asked for.
    const std::string& path;
    std::function<void(std::FILE*)> write;
    // A function rather than a finished string, because the glb line needs figures that exist only
    // after its file is written.
    std::function<std::string()> line;
  };
  const auto normalsLine = [&] {
    return Format("normals: %s, %d x %d, green %s", request.normals.c_str(), w, h,
                  NormalGreenName(request.normalGreen));
  };
  const FileJob files[] = {
      {request.png16,
       [&](std::FILE* f) { WriteHeightsPng16(f, request.png16, area.heights, mapping); },
       [&] { return "png16: " + request.png16 + ", " + mappingText + clampedText; }},
      {request.r16, [&](std::FILE* f) { WriteHeightsR16(f, request.r16, area.heights, mapping); },
       [&] { return "r16: " + request.r16 + ", " + mappingText + clampedText; }},
      {request.pgm, [&](std::FILE* f) { WriteHeightsPgm(f, request.pgm, area.heights, mapping); },
       [&] {
         return Format("heights: %s, %d x %d, min %.3f max %.3f%s", request.pgm.c_str(), w, h,
                       mapping.MinInternal(), mapping.MaxInternal(), clampedText.c_str());
       }},
      {request.raw, [&](std::FILE* f) { WriteHeightsRaw(f, request.raw, area.heights); },
       [&] {
         return Format("raw heights: %s, %d x %d little-endian floats, first index outer",
                       request.raw.c_str(), w, h);
       }},
      {request.texture,  // north up
       [&](std::FILE* f) { WritePng(f, request.texture, area.texture, PngTop::kLastRow); },
       [&] {
         return Format("texture: %s, %d x %d", request.texture.c_str(), area.texture.Width(),
                       area.texture.Height());
       }},
      {request.glb,
       [&](std::FILE* f) { report.mesh = WriteGlb(f, request.glb, area, request.mesh); },
       [&] {
         // Filled in by the write function just above, so this line may be built only after the
         // pool has run.
         const MeshFigures& m = report.mesh;
         std::string line =
             Format("glb: %s, %lld vertices, ", request.glb.c_str(), (long long)m.vertices);
         if (request.mesh.simplifyError > 0)
           line += Format("triangles %lld before, %lld after simplifying to %g (reached %.4g)",
                          (long long)m.gridTriangles, (long long)m.triangles,
                          request.mesh.simplifyError, double(m.simplifiedError));
         else
           line += Format("%lld triangles", (long long)m.triangles);
         if (request.mesh.sea) line += ", with the sea";
         if (request.mesh.cameraPath)
           line += Format(", a camera flying %.1f s (%lld keys)",
                          request.mesh.cameraPath->Duration(), (long long)m.cameraKeys);
         return line;
       }},
      {request.normals,
       [&](std::FILE* f) {
         WritePng(f, request.normals,
                  NormalMap(area.heights, area.scale.heightUnit, area.scale.cellSize,
                            area.scale.cellSize, request.normalGreen, 0, 0, w, h));
       },
       normalsLine},
      {request.exr,
       [&](std::FILE* f) { WriteHeightsExr(f, request.exr, area.heights, area.scale.heightUnit); },
       [&] {
         return Format("exr: %s, %d x %d 32-bit float heights in world units", request.exr.c_str(),
                       w, h);
       }},
  };
  // Written at once where jobs allow (a region's texture takes longest), all under
  // temporary names; they get their own names only when every file and sidecar is complete,
  // so a failure leaves no new file beside old ones that would contradict it.
  FileBatch batch;
  // Points into `files`, which therefore has to stay in place until the report lines are built.
  std::vector<const FileJob*> writers;
  for (const FileJob& f : files)
    if (!f.path.empty()) writers.push_back(&f);
  ParallelTasks pool;
  pool.jobs = request.jobs;
  // With more than one job, batch.Write is called from several threads at once. The write
  // functions only read the area, request and mapping; the glb one alone stores a result, in
  // report.mesh, so they need no lock among themselves.
  pool.Run(writers.size(),
           [&](size_t i, int) { batch.Write(writers[i]->path, writers[i]->write); });
  // Built after the run and in table order, so the report reads the same whichever file finished
  // first.
  for (const FileJob* f : writers)
    report.lines.push_back(f->line());
  for (const Output& o : Outputs(request))
    report.files.push_back(o.path());

  // One sidecar per name, listing the files that share it.
  std::map<std::string, std::vector<const Output*>> sidecars;
  // Kept in a variable because the map below stores pointers to its elements; the vector must not
  // change while they are in use.
  const std::vector<Output> outputs = Outputs(request);
  for (const Output& o : outputs)
    sidecars[SidecarPath(o.path())].push_back(&o);
  // Has to come after the pool has run, since the mesh figures go into it.
  const json body = SidecarBody(area, mapping, report.clampedSamples, request, report.mesh);
  for (const auto& [path, files] : sidecars) {
    // A fresh copy for each sidecar, so that one sidecar's file list does not end up in the next.
    json j = body;
    json list = json::array();
    // Only the file name is stored, without its folder, so the list still holds when the files and
    // their sidecar are moved together.
    for (const Output* o : files)
      list.push_back({{"file", fs::path(o->path()).filename().string()}, {"format", o->format}});
    j["files"] = list;
    const std::string text = j.dump(2) + "\n";
    // The span refers to `text`, which lives only for this pass of the loop, so the batch has to
    // be done with these bytes when Write returns.
    batch.Write(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    report.files.push_back(path);
    report.lines.push_back("sidecar: " + path);
  }
  // Must stay the last step that can fail: an exception before this point leaves without
  // committing, so no file has taken its own name yet.
  batch.Commit();
  return report;
}

}  // namespace nesoria
