// The far field drawn: a pass before the near field's, with a projection of its own that
// reaches the far field's edge. It draws the sea to the horizon (flat, no terrain) and the far
// islands from the far field's tiles, then clears the depth buffer, so the near field draws
// over it as before and ends where the camera's depth of view ends; beyond, the far field
// shows the same islands, coarser. The islands are kept in chunks of 8 x 8 land tiles, one
// texture atlas and one mesh each (one draw call), with a level of detail per tile by its
// distance; a tile that has just arrived fades in on its own for a moment before it joins its
// chunk's mesh. Vertices are relative to their chunk and the chunk's translation relative to
// the camera is computed in double, so that no float OpenGL sees grows with the distance from
// the world's origin.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gl/gl.h"
#include "platform/math/vector_types.h"
#include "platform/scene/scene_object.h"
#include "random_landscape/far_tile.h"

namespace nesoria {

class FarField;
class MaterialLibrary;

// Land tiles a side of a chunk.
inline constexpr int32_t cFarChunkTiles = 8;

// Vertices and triangles of far tiles, relative to a chunk's corner (terrain units, height in
// local units as the terrain renderer's frame has them: internal units / 128).
struct FarMesh {
  std::vector<float> positions;   // x, y, z per vertex
  std::vector<float> texCoords;   // s, t per vertex, in the chunk's atlas
  std::vector<uint32_t> indices;  // triangles
  void Clear() {
    positions.clear();
    texCoords.clear();
    indices.clear();
  }
};

// The step between the points of a far tile's grid drawn at `distance` land tiles from the
// camera's tile: 1 (every height) near, up to 16 far away.
int32_t FarTileStep(double distance);

// Appends far tile `tile` at grid step `step` (1, 2, 4, 8 or 16) to `mesh`: the tile's corner
// at (cornerX, cornerY) terrain units from the chunk's corner, `landTileSize` terrain units a
// side, its texture at slot (slotX, slotY) of the chunk's atlas. Only the cells with a corner
// above `seaLevel` (internal units) are drawn, each with a skirt down below the sea along the
// tile's border, which hides the cracks between neighbours drawn at other steps.
void AppendFarTileMesh(const FarTile& tile, int32_t step, float cornerX, float cornerY,
                       int32_t slotX, int32_t slotY, int32_t landTileSize, float seaLevel,
                       FarMesh& mesh);

class FarFieldView : public SceneObject {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit FarFieldView(SceneObject* parent = nullptr);
  ~FarFieldView() override;

  // The tiles drawn (not owned; nullptr draws the sea alone).
  void SetFarField(FarField* field);
  // The object in whose local frame the land lies (the terrain renderer: one unit a sample,
  // height along local z in internal units / 128); the far field's tiles are drawn there.
  void SetFrame(SceneObject* frame) { frame_ = frame; }
  // Where the frame's local origin lies in the land, samples (x, y): the render origin, far
  // from the start; none is (0, 0).
  using FrameOrigin = std::function<std::pair<double, double>()>;
  void SetFrameOrigin(FrameOrigin origin) { frameOrigin_ = std::move(origin); }
  void SetLandTileSize(int32_t samples) { landTileSize_ = samples; }
  // Internal height units.
  void SetSeaLevel(float level) { seaLevel_ = level; }
  // The sea's material (by name in `library`) and the colour it is drawn with.
  void SetSeaMaterial(MaterialLibrary* library, std::string name) {
    library_ = library;
    seaMaterial_ = std::move(name);
  }
  void SetSeaColour(Vector4f colour) { seaColour_ = colour; }
  // The near sea's texture coordinates now above sample (x, y) of the land
  // (NesoriaLandscape::SeaTexCoordsNow), which the far sea continues from the camera on, so
  // that both scroll together; unset, a still sea's at time 0.
  using SeaTexCoords = std::function<TexPoint(double x, double y)>;
  void SetSeaTexCoords(SeaTexCoords at) { seaTexCoords_ = std::move(at); }
  // World units: where the near field ends (its depth of view) and where the far field does.
  void SetDistances(float nearEnd, float farEnd) {
    nearEnd_ = nearEnd;
    farEnd_ = farEnd;
  }
  // World units: where the near field begins to fade out into the far field (NearFieldFade),
  // which is then drawn from there on; 0, or beyond the near field's end: from its end.
  void SetHandOverFrom(float from) { handOverFrom_ = from; }
  // Land tiles beyond this many from the camera's are not drawn: a cheaper far field.
  int32_t DrawRadius() const { return drawRadius_; }
  void SetDrawRadius(int32_t tiles) { drawRadius_ = tiles; }
  // How long a tile takes to fade in (0: it shows at once).
  void SetFadeTime(std::chrono::milliseconds t) { fadeTime_ = t; }
  // Every frame then uploads every new tile and rebuilds every chunk that needs it, and no tile
  // fades in: a frame shows all the far field holds, however long ago it arrived (films).
  void SetImmediate(bool on) { immediate_ = on; }
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  void BuildList(RenderContextInfo& rci) override;
  // Frees the chunks' textures; the context must be current.
  void DestroyHandle() override;

  // Draw calls and triangles of the last frame, and the chunks held.
  int32_t LastDrawCalls() const { return lastDrawCalls_; }
  int64_t LastTriangles() const { return lastTriangles_; }
  size_t Chunks() const { return chunks_.size(); }
  // OpenGL textures alive: the chunks' atlases.
  int32_t Atlases() const;
  // Bytes of texture memory each atlas asks for (every mipmap level).
  static size_t AtlasBytes();

private:
  using Cell = std::pair<int32_t, int32_t>;
  struct Shown {
    const FarTile* tile = nullptr;  // the far field's, while it holds it
    std::chrono::steady_clock::time_point arrival;
    bool uploaded = false;
    bool settled = false;  // faded in: drawn with its chunk
    int32_t step = 0;      // in its chunk's mesh, or in `own`
    FarMesh own;           // while it fades in
  };
  // A tile's triangles in its chunk's mesh, and the sphere around it (chunk-relative).
  struct Range {
    uint32_t first = 0, count = 0;
    float x = 0, y = 0, z = 0, radius = 0;
  };
  struct Chunk {
    GLuint texture = 0;
    FarMesh mesh;
    std::vector<Range> ranges;
    bool dirty = true;
  };
  struct Frustum;

  void Follow(const Cell& camera, std::chrono::steady_clock::time_point now);
  void Rebuild(const Cell& key, Chunk& chunk, const Cell& camera);
  Chunk& ChunkOf(const Cell& key);
  void Upload(Chunk& chunk, const FarTile& tile);
  void DrawSea(RenderContextInfo& rci, const Frustum& frustum);
  // Draws `count` indices of `mesh` from `first`.
  void DrawMesh(const FarMesh& mesh, size_t first, size_t count);
  // Eye = rotation (p - camera) for points p given from (x, y) of the land's frame.
  void LoadRelative(const float* rotation, const double* camera, double x, double y);
  // World units: where the far pass begins, a little within the near field's end or its
  // hand-over.
  double DrawnFrom() const;
  static Cell ChunkKey(int32_t x, int32_t z);

  FarField* field_ = nullptr;
  FrameOrigin frameOrigin_;
  SceneObject* frame_ = nullptr;
  MaterialLibrary* library_ = nullptr;
  std::string seaMaterial_;
  Vector4f seaColour_{0.675f, 0.675f, 1.0f, 1.0f};
  SeaTexCoords seaTexCoords_;
  int32_t landTileSize_ = 128;
  float seaLevel_ = 0;
  float nearEnd_ = 1344;
  float farEnd_ = 14336;
  float handOverFrom_ = 0;
  int32_t drawRadius_ = 1 << 20;
  std::chrono::milliseconds fadeTime_{600};
  bool immediate_ = false;
  Clock clock_;

  uint64_t seenVersion_ = ~uint64_t(0);
  Cell camera_{INT32_MIN, INT32_MIN};
  std::map<Cell, Shown> shown_;
  std::vector<Cell> pending_;  // tiles not uploaded yet, in order of arrival
  std::vector<Cell> fading_;   // tiles uploaded and fading in
  std::map<Cell, Chunk> chunks_;
  int32_t lastDrawCalls_ = 0;
  int64_t lastTriangles_ = 0;
};

}  // namespace nesoria
