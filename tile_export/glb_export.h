// A binary glTF 2.0 file (.glb) of an exported area's terrain, written with tinygltf: one
// mesh of the height grid in world units (Y up, north +Z, east -X, centred on the area at
// height 0), with normals, texture coordinates and the area's texture embedded as a PNG,
// optionally simplified with meshoptimizer, optionally a flat sea surface at sea level with
// the sea texture, half transparent, and optionally a recorded flight as an animated camera.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "archipelago/flight_path.h"
#include "platform/image/bitmap.h"
#include "tile_export/export_area.h"

namespace nesoria {

struct MeshOptions {
  bool sea = false;
  Bitmap24 seaImage;  // the sea's texture; required with `sea`
  // Relative error allowed when simplifying (meshoptimizer's measure: a fraction of the mesh's
  // extent); 0 writes the full grid.
  double simplifyError = 0;
  // A recorded flight in the program's world, written as a camera node that follows it (in
  // the mesh's frame) with a LINEAR translation and rotation animation named "flight".
  std::optional<FlightPath> cameraPath;
};

struct MeshFigures {
  int64_t vertices = 0;       // terrain vertices written
  int64_t gridTriangles = 0;  // triangles of the full grid
  int64_t triangles = 0;      // terrain triangles written
  float simplifiedError = 0;  // relative error the simplification reached
  int64_t cameraKeys = 0;     // keyframes of the camera's animation
};

// Where the mesh's origin lies in the program's world: the centre of a grid of `columns` x
// `rows` samples whose first lies at terrain (x0 * tileSize, z0 * tileSize), at height 0.
Vector3d MeshOriginWorld(int32_t x0, int32_t z0, int32_t columns, int32_t rows, int32_t tileSize,
                         double cellSize);

// The sidecar's "mesh" entry for a glb of `area` written with `options`: where its origin lies
// in the program's world, and the camera's animation when it has one.
nlohmann::json MeshSidecar(const ExportArea& area, const MeshOptions& options,
                           const MeshFigures& figures);

// Writes `area` (heights and texture required) into `file`. Throws naming the file `path`.
MeshFigures WriteGlb(std::FILE* file, const std::string& path, const ExportArea& area,
                     const MeshOptions& options);

}  // namespace nesoria
