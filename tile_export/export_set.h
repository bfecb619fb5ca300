// Writes the files asked for from one exported area, each with a JSON sidecar beside it
// (FILE.json: the file's name with its extension replaced). Files of one area that share a
// name apart from the extension share one sidecar, which lists them all. The sidecar holds
// the height mapping in property and world units, the cell size in world units, the world
// seed, the tile position(s) and seed(s), the program's version and the axes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tile_export/export_area.h"
#include "tile_export/glb_export.h"
#include "tile_export/normal_map.h"

namespace nesoria {

struct ExportRequest {
  std::string png16;    // 16-bit greyscale PNG, north up
  std::string r16;      // the same samples, raw little-endian
  std::string pgm;      // 16-bit PGM in the map's order
  std::string raw;      // 32-bit float heights in the map's order
  std::string texture;  // the texture as a PNG, north up
  std::string glb;      // binary glTF
  std::string normals;  // tangent-space normal map, 8-bit RGB, north up
  std::string exr;      // 32-bit float heights in world units, north up
  // A fixed height range in property units (min < max); without it the area's own.
  std::optional<std::pair<double, double>> heightRange;
  MeshOptions mesh;
  NormalGreen normalGreen = NormalGreen::kUp;
  // Files written at once, each on a thread of its own (1: one after another).
  int jobs = 1;

  bool WantsTexture() const { return !texture.empty() || !glb.empty(); }
  bool WantsAnything() const {
    return !png16.empty() || !r16.empty() || !pgm.empty() || !raw.empty() || !normals.empty() ||
           !exr.empty() || WantsTexture();
  }
};

// Why the request's files cannot be written as asked (one line: a file named twice, or one
// that its own sidecar would overwrite), or "".
std::string ExportPathProblem(const ExportRequest& request);

// Every file the request writes, sidecars included.
std::vector<std::string> ExportFiles(const ExportRequest& request);

struct ExportReport {
  std::vector<std::string> lines;  // one per file written, for people to read
  std::vector<std::string> files;  // every file written, sidecars included
  int64_t clampedSamples = 0;      // heights outside a fixed range
  MeshFigures mesh;
};

// Writes every file asked for and their sidecars, all or none: each under a temporary name,
// all renamed to their own names only once every one is complete (an earlier file of the
// same name is replaced then). Throws naming the file that failed (the first in the order
// above when several fail); nothing is written then, and earlier files stay as they were.
ExportReport WriteExports(const ExportArea& area, const ExportRequest& request);

}  // namespace nesoria
