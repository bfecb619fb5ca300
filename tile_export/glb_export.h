// A binary glTF 2.0 file (.glb) of an exported area's terrain, written with tinygltf: one
// mesh of the height grid in world units (Y up, north +Z, east -X, centred on the area at
// height 0), with normals, texture coordinates and the area's texture embedded as a PNG,
// optionally simplified with meshoptimizer, and optionally a flat sea surface at sea level
// with the sea texture, half transparent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/bitmap.h"
#include "tile_export/export_area.h"

namespace nesoria {

struct MeshOptions {
  bool sea = false;
  Bitmap24 seaImage;  // the sea's texture; required with `sea`
  // Relative error allowed when simplifying (meshoptimizer's measure: a fraction of the mesh's
  // extent); 0 writes the full grid.
  double simplifyError = 0;
};

struct MeshFigures {
  int64_t vertices = 0;       // terrain vertices written
  int64_t gridTriangles = 0;  // triangles of the full grid
  int64_t triangles = 0;      // terrain triangles written
  float simplifiedError = 0;  // relative error the simplification reached
};

// Writes `area` (heights and texture required) into `file`. Throws naming the file `path`.
MeshFigures WriteGlb(std::FILE* file, const std::string& path, const ExportArea& area,
                     const MeshOptions& options);

}  // namespace nesoria
