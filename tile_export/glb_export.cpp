// A binary glTF file of an exported area's terrain, its texture and sea, written with tinygltf.
#include "tile_export/glb_export.h"

#include <meshoptimizer.h>
#include <tiny_gltf.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/version.h"
#include "platform/image/image_file.h"
#include "tile_export/heightmap_files.h"

namespace nesoria {

namespace {

// The program's sea texture repeats every 100 terrain units.
constexpr double cSeaTextureRepeat = 100;
// The program's sea in shallow water: a light blue, half transparent.
const std::vector<double> cSeaColour = {0.7125, 0.7125, 1.0, 0.5};

// Copied into the buffer byte for byte as three tightly packed floats, so a further member would
// break the layout the accessors describe. The same holds for Vertex2.
struct Vertex3 {
  float x, y, z;
};
struct Vertex2 {
  float u, v;
};

// Vertices and triangles of one mesh, as glTF takes them.
struct MeshData {
  // The three vertex arrays run in parallel: entry n of each belongs to vertex n, which is what
  // the indices refer to.
  std::vector<Vertex3> positions;
  std::vector<Vertex3> normals;
  std::vector<Vertex2> uvs;
  std::vector<uint32_t> indices;
};

// Appends `bytes` to the buffer as a new buffer view (4-byte aligned) and returns its index.
int AddView(tinygltf::Model& model, const void* bytes, size_t size, int target) {
  std::vector<unsigned char>& data = model.buffers[0].data;
  // Pads with zeros up to the next multiple of 4: a size of 10 becomes (10 + 3) & ~3 = 12, and 12
  // stays 12. The offset below must be read after this and before the bytes are appended.
  data.resize((data.size() + 3) & ~size_t(3), 0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = data.size();
  view.byteLength = size;
  view.target = target;
  const auto* b = static_cast<const unsigned char*>(bytes);
  data.insert(data.end(), b, b + size);
  model.bufferViews.push_back(view);
  return int(model.bufferViews.size() - 1);
}

// `count` is in elements, not bytes or components: a VEC3 array of 100 vertices has count 100. The
// accessor starts at the beginning of its view, so each array needs a view of its own.
int AddAccessor(tinygltf::Model& model, int view, int componentType, size_t count, int type) {
  tinygltf::Accessor a;
  a.bufferView = view;
  a.componentType = componentType;
  a.count = count;
  a.type = type;
  model.accessors.push_back(a);
  return int(model.accessors.size() - 1);
}

// A PNG image with a sampler and a texture; returns the texture's index.
int AddTexture(tinygltf::Model& model, const Bitmap24& image, PngTop top, const std::string& name,
               int wrap) {
  const std::vector<uint8_t> png = EncodePng(image, name, top);
  tinygltf::Image img;
  img.name = name;
  img.mimeType = "image/png";
  // The PNG goes into the model's buffer, so the glb needs no image file beside it. It is neither
  // vertex nor index data, hence target 0.
  img.bufferView = AddView(model, png.data(), png.size(), 0);
  model.images.push_back(img);
  tinygltf::Sampler sampler;
  sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
  sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
  sampler.wrapS = sampler.wrapT = wrap;
  model.samplers.push_back(sampler);
  tinygltf::Texture texture;
  texture.name = name;
  texture.sampler = int(model.samplers.size() - 1);
  texture.source = int(model.images.size() - 1);
  model.textures.push_back(texture);
  return int(model.textures.size() - 1);
}

// One primitive of `mesh` with `material` in a node of the scene.
void AddMesh(tinygltf::Model& model, const MeshData& mesh, int material, const std::string& name) {
  tinygltf::Primitive primitive;
  const int positions =
      AddAccessor(model,
                  AddView(model, mesh.positions.data(), mesh.positions.size() * sizeof(Vertex3),
                          TINYGLTF_TARGET_ARRAY_BUFFER),
                  TINYGLTF_COMPONENT_TYPE_FLOAT, mesh.positions.size(), TINYGLTF_TYPE_VEC3);
  // glTF requires the bounds of the POSITION accessor. They start inverted, so the first vertex
  // sets both, and they are taken from the stored floats, so they match the data exactly.
  std::vector<double> lo(3, std::numeric_limits<double>::max()),
      hi(3, std::numeric_limits<double>::lowest());
  for (const Vertex3& p : mesh.positions) {
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      lo[size_t(k)] = std::min(lo[size_t(k)], c[k]);
      hi[size_t(k)] = std::max(hi[size_t(k)], c[k]);
    }
  }
  model.accessors[size_t(positions)].minValues = lo;
  model.accessors[size_t(positions)].maxValues = hi;
  primitive.attributes["POSITION"] = positions;
  primitive.attributes["NORMAL"] =
      AddAccessor(model,
                  AddView(model, mesh.normals.data(), mesh.normals.size() * sizeof(Vertex3),
                          TINYGLTF_TARGET_ARRAY_BUFFER),
                  TINYGLTF_COMPONENT_TYPE_FLOAT, mesh.normals.size(), TINYGLTF_TYPE_VEC3);
  primitive.attributes["TEXCOORD_0"] =
      AddAccessor(model,
                  AddView(model, mesh.uvs.data(), mesh.uvs.size() * sizeof(Vertex2),
                          TINYGLTF_TARGET_ARRAY_BUFFER),
                  TINYGLTF_COMPONENT_TYPE_FLOAT, mesh.uvs.size(), TINYGLTF_TYPE_VEC2);
  // With at most 65535 vertices the highest index is 65534, which keeps clear of 65535, a value
  // glTF does not allow as a 16-bit index. A 129 x 129 grid has 16641 vertices and takes 2 bytes
  // an index; 257 x 257 has 66049 and takes 4.
  if (mesh.positions.size() <= 65535) {
    std::vector<uint16_t> shortIndices(mesh.indices.begin(), mesh.indices.end());
    primitive.indices = AddAccessor(model,
                                    AddView(model, shortIndices.data(), shortIndices.size() * 2,
                                            TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, shortIndices.size(),
                                    TINYGLTF_TYPE_SCALAR);
  } else {
    primitive.indices = AddAccessor(model,
                                    AddView(model, mesh.indices.data(), mesh.indices.size() * 4,
                                            TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, mesh.indices.size(),
                                    TINYGLTF_TYPE_SCALAR);
  }
  primitive.material = material;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  tinygltf::Mesh m;
  m.name = name;
  m.primitives.push_back(primitive);
  model.meshes.push_back(m);
  tinygltf::Node node;
  node.name = name;
  node.mesh = int(model.meshes.size() - 1);
  model.nodes.push_back(node);
  // Adds the node to the scene's roots; a node that no scene reaches would not be shown.
  model.scenes[0].nodes.push_back(int(model.nodes.size() - 1));
}

// Two triangles per cell, counter-clockwise seen from above: (i, j), (i+1, j), (i, j+1) and
// (i+1, j), (i+1, j+1), (i, j+1), with i east (world -X) and j north (world +Z).
void GridTriangles(int32_t w, int32_t h, std::vector<uint32_t>& indices) {
  indices.reserve(size_t(w - 1) * size_t(h - 1) * 6);
  for (int32_t j = 0; j + 1 < h; ++j)
    for (int32_t i = 0; i + 1 < w; ++i) {
      // Relies on vertices stored row by row with i running fastest. With w = 3, cell (1, 0) has a
      // = 1, b = 2, c = 4, d = 5 and gives the triangles 1, 2, 4 and 2, 5, 4.
      const uint32_t a = uint32_t(j * w + i), b = a + 1, c = a + uint32_t(w), d = c + 1;
      indices.insert(indices.end(), {a, b, c, b, d, c});
    }
}

// Needs at least 2 samples a side, which WriteGlb checks: the slopes and texture coordinates
// divide by differences that would be 0 for a single row or column.
MeshData TerrainMesh(const ExportArea& area) {
  const HeightGrid& g = area.heights;
  const double cell = area.scale.cellSize, unit = area.scale.heightUnit;
  // The grid's centre becomes the mesh origin: with 129 columns ci is 64, so x runs from 64 cells
  // at the west edge to -64 at the east.
  const double ci = (g.width - 1) / 2.0, cj = (g.height - 1) / 2.0;
  MeshData mesh;
  mesh.positions.reserve(g.samples.size());
  mesh.normals.reserve(g.samples.size());
  mesh.uvs.reserve(g.samples.size());
  const auto y = [&](int32_t i, int32_t j) { return double(g.At(i, j)) * unit; };
  for (int32_t j = 0; j < g.height; ++j)
    for (int32_t i = 0; i < g.width; ++i) {
      mesh.positions.push_back({float(-cell * (i - ci)), float(y(i, j)), float(cell * (j - cj))});
      // Height differences across two cells (one at the edges, doubled), in world units: the
      // normal of the surface through (-cell i, y, cell j) is (dy/di, 2 cell, -dy/dj).
      const int32_t i0 = std::max(i - 1, 0), i1 = std::min(i + 1, g.width - 1);
      const int32_t j0 = std::max(j - 1, 0), j1 = std::min(j + 1, g.height - 1);
      // Inside the grid i1 - i0 is 2 and the factor cancels out; at an edge it is 1 and the single
      // difference is doubled. Either way the slope matches the 2 * cell used for ny.
      const double di = (y(i1, j) - y(i0, j)) * 2 / (i1 - i0);
      const double dj = (y(i, j1) - y(i, j0)) * 2 / (j1 - j0);
      const double nx = di, ny = 2 * cell, nz = -dj;
      const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
      mesh.normals.push_back({float(nx / len), float(ny / len), float(nz / len)});
      // The texture is stored north up: v = 0 is the north edge.
      mesh.uvs.push_back({float(double(i) / (g.width - 1)), float(1 - double(j) / (g.height - 1))});
    }
  GridTriangles(g.width, g.height, mesh.indices);
  return mesh;
}

// Simplifies to `error` with the border kept (tiles exported alike still meet), then drops the
// vertices no triangle uses any more.
void Simplify(MeshData& mesh, double error, float& reached) {
  // Sized for the worst case, in which no triangle can be removed.
  std::vector<uint32_t> simplified(mesh.indices.size());
  // The target index count is 0, so the error limit decides where simplifying stops, not a
  // triangle count. meshoptimizer measures this limit, and the error it reports back, relative to
  // the mesh's extent. It picks from the existing vertices without moving them, so their normals
  // and texture coordinates remain usable.
  const size_t count =
      meshopt_simplify(simplified.data(), mesh.indices.data(), mesh.indices.size(),
                       &mesh.positions[0].x, mesh.positions.size(), sizeof(Vertex3), 0,
                       float(error), meshopt_SimplifyLockBorder, &reached);
  simplified.resize(count);
  std::vector<uint32_t> remap(mesh.positions.size());
  // Numbers the vertices still in use by their first appearance in the index list and returns how
  // many there are. The indices and all three vertex arrays must go through this same table, or
  // they would no longer match.
  const size_t vertices = meshopt_optimizeVertexFetchRemap(
      remap.data(), simplified.data(), simplified.size(), mesh.positions.size());
  meshopt_remapIndexBuffer(simplified.data(), simplified.data(), simplified.size(), remap.data());
  MeshData out;
  out.positions.resize(vertices);
  out.normals.resize(vertices);
  out.uvs.resize(vertices);
  meshopt_remapVertexBuffer(out.positions.data(), mesh.positions.data(), mesh.positions.size(),
                            sizeof(Vertex3), remap.data());
  meshopt_remapVertexBuffer(out.normals.data(), mesh.normals.data(), mesh.normals.size(),
                            sizeof(Vertex3), remap.data());
  meshopt_remapVertexBuffer(out.uvs.data(), mesh.uvs.data(), mesh.uvs.size(), sizeof(Vertex2),
                            remap.data());
  out.indices = std::move(simplified);
  mesh = std::move(out);
}

// A flat quad over the whole area at sea level, textured as the program lays its sea.
MeshData SeaMesh(const ExportArea& area) {
  const HeightGrid& g = area.heights;
  const double cell = area.scale.cellSize;
  const double ci = (g.width - 1) / 2.0, cj = (g.height - 1) / 2.0;
  const float y = float(double(area.seaLevel) * area.scale.heightUnit);
  // The program's sea texture coordinates are 0.01 per terrain unit; it grows north, where
  // glTF's v grows towards the image's bottom. Whole repeats are taken off the origin.
  const double x0 = double(area.x0) * area.tileSize, z0 = double(area.z0) * area.tileSize;
  // Keeps only the fraction, which looks the same with a repeating texture and keeps the floats
  // small far from the origin. For x0 = z0 = 128, u0 is 1.28 - 1 = 0.28 and v0 is -1.28 + 2 =
  // 0.72.
  const double u0 = x0 / cSeaTextureRepeat - std::floor(x0 / cSeaTextureRepeat);
  const double v0 = -z0 / cSeaTextureRepeat - std::floor(-z0 / cSeaTextureRepeat);
  MeshData mesh;
  // The corners come out south-west, south-east, north-west, north-east, the row order
  // GridTriangles(2, 2) expects.
  for (int32_t j : {0, g.height - 1})
    for (int32_t i : {0, g.width - 1}) {
      mesh.positions.push_back({float(-cell * (i - ci)), y, float(cell * (j - cj))});
      mesh.normals.push_back({0, 1, 0});
      mesh.uvs.push_back({float(u0 + i / cSeaTextureRepeat), float(v0 - j / cSeaTextureRepeat)});
    }
  GridTriangles(2, 2, mesh.indices);
  return mesh;
}

// The camera's clipping planes in world units: the program's near plane and its default depth
// of view, one and 800 units of the scaled frame.
constexpr double cCameraNear = 1.0 * cFrameScale;
constexpr double cCameraFar = 800.0 * cFrameScale;
// Keys further apart than this get poses sampled from the smooth path in between, so that
// LINEAR interpolation follows the curve the program replays and not the chords of a sparse
// hand-made path. Recorded flights have a key a frame and gain nothing.
constexpr double cLongestCameraStep = 1.0 / 30;

// The poses at which the animation has keys: every key's time and enough in between, from 0.
void CameraKeys(const FlightPath& path, std::vector<float>& times, std::vector<Vertex3>& positions,
                std::vector<float>& rotations, Vector3d offset) {
  const double t0 = path.keys.front().time;
  // A path of days with keys hours apart still gets a bounded number of keys.
  const double longestStep = std::max(cLongestCameraStep, path.Duration() / 200000);
  Quaternion previous = path.keys.front().orientation;
  const auto add = [&](double t) {
    const CameraPose pose = SampleFlightPath(path, t);
    const Vector3d p = pose.position - offset;
    // Neighbouring quaternions on one side of the sphere, so that every importer turns the
    // shorter way, as the replay does.
    Quaternion q = pose.orientation;
    if (Dot(q, previous) < 0) q = {-q.x, -q.y, -q.z, -q.w};
    previous = q;
    times.push_back(float(t));
    positions.push_back({float(p.x), float(p.y), float(p.z)});
    rotations.insert(rotations.end(), {float(q.x), float(q.y), float(q.z), float(q.w)});
  };
  for (size_t k = 0; k + 1 < path.keys.size(); ++k) {
    const double a = path.keys[k].time - t0, b = path.keys[k + 1].time - t0;
    const int steps = std::max(1, int(std::ceil((b - a) / longestStep - 1e-9)));
    for (int m = 0; m < steps; ++m)
      add(a + (b - a) * m / steps);
  }
  add(path.keys.back().time - t0);
}

// A perspective camera following `path` (world coordinates), moved by -`offset` into the
// mesh's frame; returns the number of keys.
int64_t AddCameraPath(tinygltf::Model& model, const FlightPath& path, Vector3d offset) {
  std::vector<float> times, rotations;
  std::vector<Vertex3> positions;
  CameraKeys(path, times, positions, rotations, offset);

  tinygltf::Camera camera;
  camera.name = "flight";
  camera.type = "perspective";
  const double aspect = path.aspectRatio;
  const double halfWidth = std::tan(path.horizontalFieldOfView * M_PI / 360);
  camera.perspective.aspectRatio = aspect;
  camera.perspective.yfov = 2 * std::atan(halfWidth / aspect);
  camera.perspective.znear = cCameraNear;
  camera.perspective.zfar = cCameraFar;
  model.cameras.push_back(camera);
  tinygltf::Node node;
  node.name = "camera";
  node.camera = int(model.cameras.size() - 1);
  node.translation = {positions[0].x, positions[0].y, positions[0].z};
  node.rotation = {rotations[0], rotations[1], rotations[2], rotations[3]};
  model.nodes.push_back(node);
  const int target = int(model.nodes.size() - 1);
  model.scenes[0].nodes.push_back(target);

  const int input = AddAccessor(model, AddView(model, times.data(), times.size() * 4, 0),
                                TINYGLTF_COMPONENT_TYPE_FLOAT, times.size(), TINYGLTF_TYPE_SCALAR);
  model.accessors[size_t(input)].minValues = {times.front()};
  model.accessors[size_t(input)].maxValues = {times.back()};
  const int translation =
      AddAccessor(model, AddView(model, positions.data(), positions.size() * sizeof(Vertex3), 0),
                  TINYGLTF_COMPONENT_TYPE_FLOAT, positions.size(), TINYGLTF_TYPE_VEC3);
  const int rotation = AddAccessor(model, AddView(model, rotations.data(), rotations.size() * 4, 0),
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, times.size(), TINYGLTF_TYPE_VEC4);
  tinygltf::Animation animation;
  animation.name = "flight";
  for (const auto& [output, channelPath] :
       {std::pair{translation, "translation"}, std::pair{rotation, "rotation"}}) {
    tinygltf::AnimationSampler sampler;
    sampler.input = input;
    sampler.output = output;
    sampler.interpolation = "LINEAR";
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = int(animation.samplers.size() - 1);
    channel.target_node = target;
    channel.target_path = channelPath;
    animation.channels.push_back(channel);
  }
  model.animations.push_back(animation);
  return int64_t(times.size());
}

}  // namespace

Vector3d MeshOriginWorld(int32_t x0, int32_t z0, int32_t columns, int32_t rows, int32_t tileSize,
                         double cellSize) {
  // Terrain point (x, z) lies at (-x cell, h unit, z cell) in the program's world.
  const double x = double(x0) * tileSize + (columns - 1) / 2.0;
  const double z = double(z0) * tileSize + (rows - 1) / 2.0;
  return {-cellSize * x, 0, cellSize * z};
}

nlohmann::json MeshSidecar(const ExportArea& area, const MeshOptions& options,
                           const MeshFigures& figures) {
  const Vector3d o = MeshOriginWorld(area.x0, area.z0, area.heights.width, area.heights.height,
                                     area.tileSize, area.scale.cellSize);
  nlohmann::json j = {
      {"origin_world", {o.x, o.y, o.z}},         {"vertices", figures.vertices},
      {"triangles", figures.triangles},          {"grid_triangles", figures.gridTriangles},
      {"simplify_error", options.simplifyError}, {"sea", options.sea}};
  if (options.cameraPath)
    j["camera"] = {{"node", "camera"},
                   {"animation", "flight"},
                   {"interpolation", "LINEAR"},
                   {"keys", figures.cameraKeys},
                   {"seconds", options.cameraPath->Duration()},
                   {"place", options.cameraPath->place}};
  return j;
}

MeshFigures WriteGlb(std::FILE* file, const std::string& path, const ExportArea& area,
                     const MeshOptions& options) {
  if (area.heights.width < 2 || area.heights.height < 2 || area.texture.Empty())
    throw std::invalid_argument(path + ": a mesh needs the area's heights and texture");
  if (options.sea && options.seaImage.Empty())
    throw std::invalid_argument(path + ": the sea needs its texture image");
  if (options.cameraPath && options.cameraPath->keys.size() < 2)
    throw std::invalid_argument(path + ": a camera path needs at least two keys");
  MeshFigures figures;
  MeshData terrain = TerrainMesh(area);
  figures.gridTriangles = int64_t(terrain.indices.size() / 3);
  if (options.simplifyError > 0) Simplify(terrain, options.simplifyError, figures.simplifiedError);
  figures.triangles = int64_t(terrain.indices.size() / 3);
  figures.vertices = int64_t(terrain.positions.size());

  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = std::string("Nesoria ") + cNesoriaVersion;
  model.buffers.resize(1);
  model.scenes.resize(1);
  model.defaultScene = 0;

  tinygltf::Material ground;
  ground.name = "island";
  ground.pbrMetallicRoughness.baseColorTexture.index = AddTexture(
      model, area.texture, PngTop::kLastRow, "island", TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE);
  ground.pbrMetallicRoughness.metallicFactor = 0;
  ground.pbrMetallicRoughness.roughnessFactor = 1;
  model.materials.push_back(ground);
  AddMesh(model, terrain, 0, "island");

  if (options.sea) {
    tinygltf::Material sea;
    sea.name = "sea";
    sea.pbrMetallicRoughness.baseColorTexture.index =
        AddTexture(model, options.seaImage, PngTop::kFirstRow, "sea", TINYGLTF_TEXTURE_WRAP_REPEAT);
    sea.pbrMetallicRoughness.baseColorFactor = cSeaColour;
    sea.pbrMetallicRoughness.metallicFactor = 0;
    sea.pbrMetallicRoughness.roughnessFactor = 0.5;
    sea.alphaMode = "BLEND";
    model.materials.push_back(sea);
    AddMesh(model, SeaMesh(area), 1, "sea");
  }

  if (options.cameraPath) {
    const HeightGrid& g = area.heights;
    figures.cameraKeys = AddCameraPath(
        model, *options.cameraPath,
        MeshOriginWorld(area.x0, area.z0, g.width, g.height, area.tileSize, area.scale.cellSize));
  }

  std::ostringstream bytes;
  tinygltf::TinyGLTF writer;
  if (!writer.WriteGltfSceneToStream(&model, bytes, false, true))
    throw std::runtime_error(path + ": cannot encode the glTF model");
  const std::string data = bytes.str();
  WriteBytes(file, path, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  return figures;
}

}  // namespace nesoria
