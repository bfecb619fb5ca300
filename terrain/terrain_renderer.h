// The scene object that draws an unbounded height field around the camera. Every frame it
// works out the square of tiles around the camera, requests them from its height data
// source, keeps them in a hash of its own, gives each a ROAM patch, draws near tiles at
// full resolution and far ones as view-dependent bintrees with each tile's material,
// hands the visible tiles to post-render handlers (the sea is drawn there) and releases
// the tiles that left the square. It also answers height queries at a world position.
//
// Local space: one unit in X and Y is one sample (grid column i, row j at (i, j)); local Z
// is height, 128 height units per unit. The object's Scale scales this space. Local space is
// relative to the render origin (Origin()): sample (i, j) of the height data lies at local
// (i - Origin().x, j - Origin().y), so that far out the numbers OpenGL sees stay small.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/saturating_cast.h"
#include "platform/math/vector_lists.h"
#include "platform/scene/scene_object.h"
#include "terrain/height_data_source.h"
#include "terrain/roam_patch.h"

namespace nesoria {

class Camera;
class MaterialLibrary;
struct RenderContextInfo;
struct RenderContextClippingInfo;
class TerrainDrawTarget;

// Narrows the scan square (l = smallest x, t = largest y, r = largest x, b = smallest y,
// local units) to the terrain's extent.
using GetTerrainBoundsEvent = std::function<void(float& l, float& t, float& r, float& b)>;
using PatchPostRenderEvent =
    std::function<void(RenderContextInfo& rci, const std::vector<ROAMPatch*>& patches)>;
using HeightDataPostRenderEvent =
    std::function<void(RenderContextInfo& rci, const std::vector<HeightData*>& heightDatas)>;

class TerrainRenderer : public SceneObject {
public:
  // The largest tile side, as large as the largest height map: the frame's vertex buffers,
  // 2 (T + 1)^2 entries, and a tile's sample block must stay countable in 32 bits.
  static constexpr int32_t cMaxTileSize = 16384;
  // Terrain is drawn within +-cMaxTerrainCoordinate local units of the origin: beyond
  // 2^24, single precision no longer tells one sample from the next.
  static constexpr float cMaxTerrainCoordinate = float(1 << 24);

  explicit TerrainRenderer(SceneObject* parent = nullptr);
  ~TerrainRenderer() override;

  nesoria::HeightDataSource* HeightDataSource() const { return heightDataSource_; }
  // A new source: the old one's tiles are released and its cache cleared.
  void SetHeightDataSource(nesoria::HeightDataSource* source);
  // Samples per tile side T: below 8 becomes 8, otherwise the next power of two, at most
  // cMaxTileSize (std::invalid_argument beyond). Tiles are requested with T + 1 samples so
  // that neighbours share their border samples. A change releases every held tile.
  int32_t TileSize() const { return tileSize_; }
  void SetTileSize(int32_t value);
  // The tile size SetTileSize makes of `value` (at most cMaxTileSize): what a renderer would
  // hold, for code that has none.
  static int32_t RoundedTileSize(int32_t value) {
    int32_t t = 8;
    while (t < value)
      t *= 2;
    return t;
  }
  // Tiles covered by one texture repeat for tiles with world texture coordinates.
  float TilesPerTexture() const { return tilesPerTexture_; }
  void SetTilesPerTexture(float value);
  // Distance (world units) within which tiles are drawn at full resolution; 0 = never.
  float QualityDistance() const { return qualityDistance_; }
  void SetQualityDistance(float value) { qualityDistance_ = value; }
  // Triangle nodes available to all bintrees of a frame.
  int32_t MaxCLODTriangles() const { return maxCLODTriangles_; }
  void SetMaxCLODTriangles(int32_t value) { maxCLODTriangles_ = value; }
  // Divisor of the patches' variances: larger draws fewer triangles. A change rebuilds
  // every patch (> 0; std::invalid_argument otherwise).
  int32_t CLODPrecision() const { return clodPrecision_; }
  void SetCLODPrecision(int32_t value);
  // Draws the bintrees as if CLODPrecision were this many times larger (up to rounding),
  // without rebuilding a patch, so it may change from one frame to the next; 1 by default.
  // Positive and finite (std::invalid_argument otherwise).
  float CLODPrecisionFactor() const { return clodPrecisionFactor_; }
  void SetCLODPrecisionFactor(float factor);
  // Where tile materials are looked up by name (not owned).
  nesoria::MaterialLibrary* MaterialLibrary() const { return materialLibrary_; }
  void SetMaterialLibrary(nesoria::MaterialLibrary* library);

  const GetTerrainBoundsEvent& OnGetTerrainBounds() const { return onGetTerrainBounds_; }
  void SetOnGetTerrainBounds(GetTerrainBoundsEvent e) { onGetTerrainBounds_ = std::move(e); }
  const PatchPostRenderEvent& OnPatchPostRender() const { return onPatchPostRender_; }
  void SetOnPatchPostRender(PatchPostRenderEvent e) { onPatchPostRender_ = std::move(e); }
  const HeightDataPostRenderEvent& OnHeightDataPostRender() const {
    return onHeightDataPostRender_;
  }
  void SetOnHeightDataPostRender(HeightDataPostRenderEvent e) {
    onHeightDataPostRender_ = std::move(e);
  }

  // The render origin, in samples, a multiple of TileSize() on each axis (AssertionFailure
  // otherwise); (0, 0) by default. Tiles held across a change keep their patches: each is
  // placed anew every frame, so a move costs nothing.
  struct GridPoint {
    int32_t x = 0, y = 0;
    bool operator==(const GridPoint&) const = default;
  };
  GridPoint Origin() const;
  void SetOrigin(GridPoint origin);
  // The camera whose render origin (Camera::Origin) the renderer keeps, read anew at every
  // frame and height query; null (the default) keeps SetOrigin's. The camera must share the
  // renderer's parent; its origin must lie on the tile grid once in the renderer's frame, as
  // whole cells of whole land tiles do. The renderer is told when the camera goes.
  const Camera* OriginCamera() const { return originCamera_; }
  void SetOriginCamera(Camera* camera);

  // Triangles drawn in the last frame.
  int32_t LastTriangleCount() const { return lastTriangleCount_; }

  // One frame: request, tessellate and draw the tiles around the camera.
  void BuildList(RenderContextInfo& rci) override;
  // Releases GL resources: every tile is released and the source's cache cleared.
  void DestroyHandle() override;

  // Terrain height under the world-space point p (world units along the local height
  // axis scaled by Scale); 0 without a source.
  virtual float InterpolatedHeight(const Vector4f& p);
  // Marches a world-space ray over the terrain; on a hit fills the optional outputs.
  bool RayCastIntersect(const Vector4f& rayStart, const Vector4f& rayVector,
                        Vector4f* intersectPoint = nullptr, Vector4f* intersectNormal = nullptr);

  // Releases every held tile (without freeing their patches, which the tiles' destroy
  // notification will free) and empties the hash.
  virtual void ReleaseAllTiles();
  // Installed as every held tile's destroy notification: frees its patch, drops it.
  virtual void OnTileDestroyed(HeightData* sender);

  // The classic 1024-list key of a tile origin (logical shifts). The renderer's own lists
  // are chosen by Bucket, which spreads a square of tiles far more evenly.
  static uint32_t HashKey(int32_t xLeft, int32_t yTop) {
    const uint32_t x = uint32_t(xLeft), y = uint32_t(yTop);
    return (x + (x >> 6) + (x >> 12) + 2 * y + (y >> 5) + (y >> 11)) & 1023;
  }
  // Tiles held now (statistics and tests).
  size_t HeldTileCount() const;
  // The held tile at this origin, or nullptr.
  HeightData* FindHeldTile(int32_t xLeft, int32_t yTop) const;

  // Replaces where the frame's drawing goes (nullptr restores OpenGL). Tests and benchmarks
  // run frames without a context this way.
  void SetDrawTarget(std::shared_ptr<TerrainDrawTarget> target);

protected:
  void Notification(Component* component, Operation operation) override;

private:
  class DrawFrameScope;

  HeightData* HashedTile(int32_t xLeft, int32_t yTop, bool canAllocate);
  HeightData* HashedTile(const Vector3f& tilePos, bool canAllocate);
  void MarkAllTilesAsUnused();
  void MarkHashedTileAsUsed(const Vector3f& tilePos);
  void ReleaseAllUnusedTiles();
  ROAMPatch* GetPreparedPatch(const Vector3f& tilePos, const Vector3f& eyePos, float texFactor,
                              std::vector<HeightData*>* hdList);
  // Switches to the material of `name` (empty: the renderer's own) unless it is current.
  void ApplyTileMaterial(const std::string& name, RenderContextInfo& rci);
  // Origin of the tile whose centre is tilePos (local units), in samples of the height
  // data: the render origin's `originTiles` (whole tiles) added, saturated so that it stays
  // within +-cCoordinateLimit whatever the centre. Inline: the frame's square asks thousands
  // of times, and the divisions are made once (tileLimit_).
  int32_t TileOrigin(float centre, int32_t originTiles) const {
    const int64_t v =
        int64_t(SaturatingRound(centre * invTileSize_ - 0.5f, tileLimit_)) + originTiles;
    return int32_t(v < -tileLimit_ ? -tileLimit_ : (v > tileLimit_ ? tileLimit_ : v)) * tileSize_;
  }
  // The list of tilesHash_ that holds the tile at this origin. A frame looks up every tile
  // of its square, thousands of them; HashKey would put those (multiples of the tile size)
  // into a sixth of the lists, each scanned tile by tile.
  static size_t Bucket(int32_t xLeft, int32_t yTop);

  nesoria::HeightDataSource* heightDataSource_ = nullptr;
  int32_t tileSize_ = 16;
  float qualityDistance_ = 0;
  float invTileSize_ = 1.0f / 16;
  int32_t tileLimit_ = cCoordinateLimit / 16;  // the grid's end in whole tiles
  // Refreshed from the origin camera, when there is one, before each use.
  mutable GridPoint origin_;
  Camera* originCamera_ = nullptr;
  GridPoint originTiles_;              // the frame's origin in whole tiles
  TexPoint originTextureShare_{0, 0};  // the frame's origin's share of a texture repeat
  int32_t lastTriangleCount_ = 0;
  float tilesPerTexture_ = 1;
  int32_t maxCLODTriangles_ = 65536;
  int32_t clodPrecision_ = 100;
  float clodPrecisionFactor_ = 1;
  AffineVectorList bufferVertices_;
  TexPointList bufferTexPoints_;
  IntegerList bufferVertexIndices_;
  nesoria::MaterialLibrary* materialLibrary_ = nullptr;
  GetTerrainBoundsEvent onGetTerrainBounds_;
  PatchPostRenderEvent onPatchPostRender_;
  HeightDataPostRenderEvent onHeightDataPostRender_;
  std::array<std::vector<HeightData*>, 1024> tilesHash_;

  std::shared_ptr<TerrainDrawTarget> drawTarget_;
  // Per-frame lists, kept between frames so that a frame allocates nothing once warm.
  std::vector<ROAMPatch*> patchList_, rowList_, prevRow_, postRenderPatchList_;
  std::vector<HeightData*> postRenderHeightDataList_;
  std::string currentMaterialName_;
};

}  // namespace nesoria
