// The terrain renderer: the tiles around the camera, tessellated by ROAM and drawn each frame.
#include "terrain/terrain_renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/base/saturating_cast.h"
#include "platform/gl/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/render_context.h"
#include "terrain/terrain_draw_target.h"

namespace nesoria {

namespace {

// Round to nearest, ties to even.
inline float RoundF(float v) { return std::nearbyint(v); }

inline ROAMPatch* PatchOf(const HeightData* tile) {
  return static_cast<ROAMPatch*>(tile->ObjectTag());
}

// Frees the patch a tile carries (the renderer owns patches; tiles only point at them).
void FreePatchOf(HeightData* tile) {
  std::unique_ptr<ROAMPatch> patch(PatchOf(tile));
  tile->SetObjectTag(nullptr);
}

}  // namespace

TerrainRenderer::TerrainRenderer(SceneObject* parent)
    : SceneObject(parent), drawTarget_(std::make_shared<GLTerrainDrawTarget>()) {}

TerrainRenderer::~TerrainRenderer() {
  ReleaseAllTiles();
  if (heightDataSource_) heightDataSource_->RemoveFreeNotification(this);
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
  if (originCamera_) originCamera_->RemoveFreeNotification(this);
}

void TerrainRenderer::Notification(Component* component, Operation operation) {
  if (operation == Operation::opRemove) {
    if (component == heightDataSource_) SetHeightDataSource(nullptr);
    if (component == materialLibrary_) materialLibrary_ = nullptr;
    if (component == originCamera_) originCamera_ = nullptr;
  }
  SceneObject::Notification(component, operation);
}

void TerrainRenderer::SetDrawTarget(std::shared_ptr<TerrainDrawTarget> target) {
  drawTarget_ = target ? std::move(target) : std::make_shared<GLTerrainDrawTarget>();
}

// ---------------------------------------------------------------------------------------
// Setters

void TerrainRenderer::SetHeightDataSource(nesoria::HeightDataSource* source) {
  if (source == heightDataSource_) return;
  nesoria::HeightDataSource* old = heightDataSource_;
  ReleaseAllTiles();
  // Clear refuses while someone else still holds a tile. Until it has succeeded nothing
  // else changes, so a refusal leaves the old source in place and watched; the tiles we
  // let go are fetched again by the next frame.
  if (old) old->Clear();
  if (source) source->FreeNotification(this);
  if (old) old->RemoveFreeNotification(this);
  heightDataSource_ = source;
  StructureChanged();
}

void TerrainRenderer::SetTileSize(int32_t value) {
  if (value == tileSize_) return;
  if (value > cMaxTileSize)
    throw std::invalid_argument("TileSize must be at most " + std::to_string(cMaxTileSize) +
                                ", got " + std::to_string(value));
  const int32_t t = RoundedTileSize(value);
  tileSize_ = t;
  invTileSize_ = 1.0f / float(t);
  tileLimit_ = cCoordinateLimit / t;
  ReleaseAllTiles();
  StructureChanged();
}

void TerrainRenderer::SetTilesPerTexture(float value) {
  if (value == tilesPerTexture_) return;
  tilesPerTexture_ = value;
  StructureChanged();
}

void TerrainRenderer::SetCLODPrecision(int32_t value) {
  if (value <= 0)
    throw std::invalid_argument("CLODPrecision must be positive, got " + std::to_string(value));
  if (value == clodPrecision_) return;
  clodPrecision_ = value;
  // Patches hold variances for the old precision. The tiles are let go as well (rather
  // than forgotten with their uses still counted) and come back with new patches.
  ReleaseAllTiles();
}

void TerrainRenderer::SetCLODPrecisionFactor(float factor) {
  if (!(factor > 0) || !std::isfinite(factor))
    throw std::invalid_argument("CLODPrecisionFactor must be positive and finite, got " +
                                std::to_string(factor));
  clodPrecisionFactor_ = factor;
}

void TerrainRenderer::SetMaterialLibrary(nesoria::MaterialLibrary* library) {
  if (library == materialLibrary_) return;
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
  materialLibrary_ = library;
  if (library) library->FreeNotification(this);
  StructureChanged();
}

// ---------------------------------------------------------------------------------------
// Held tiles

void TerrainRenderer::SetOrigin(GridPoint origin) {
  NESORIA_ASSERT_MSG(origin.x % tileSize_ == 0 && origin.y % tileSize_ == 0,
                     "TerrainRenderer::SetOrigin: not on the tile grid");
  origin_ = origin;
}

TerrainRenderer::GridPoint TerrainRenderer::Origin() const {
  if (!originCamera_) return origin_;
  // The camera's origin (its parent's frame, which is ours) in our local frame: the local
  // matrix's columns are the local axes times the scale, so each local coordinate is the
  // origin's projection on its column over the column's squared length, in double (the
  // axes are whole numbers, exactly so).
  const Vector3d o = originCamera_->Origin();
  const Matrix4f& m = LocalMatrix();
  const auto local = [&](int col) {
    const double cx = m(0, col), cy = m(1, col), cz = m(2, col);
    return ((o.x - m(0, 3)) * cx + (o.y - m(1, 3)) * cy + (o.z - m(2, 3)) * cz) /
           (cx * cx + cy * cy + cz * cz);
  };
  const int32_t t = tileSize_, tiles = cCoordinateLimit / t;
  const auto grid = [t, tiles](double v) {
    return int32_t(std::clamp(std::nearbyint(v / t), -double(tiles), double(tiles))) * t;
  };
  origin_ = {grid(local(0)), grid(local(1))};
  return origin_;
}

void TerrainRenderer::SetOriginCamera(Camera* camera) {
  if (camera == originCamera_) return;
  if (originCamera_) originCamera_->RemoveFreeNotification(this);
  originCamera_ = camera;
  if (camera) {
    NESORIA_ASSERT_MSG(camera->Parent() == Parent(),
                       "TerrainRenderer::SetOriginCamera: the camera has another parent");
    camera->FreeNotification(this);
  }
}

size_t TerrainRenderer::Bucket(int32_t xLeft, int32_t yTop) {
  // Multiplicative hashing: the top ten bits of the origins times large odd numbers, which
  // every bit of the origins reaches, the low zero bits of a multiple of the tile size too.
  static_assert(std::tuple_size_v<decltype(tilesHash_)> == 1024);
  return ((uint32_t(xLeft) * 0x9E3779B1u) ^ (uint32_t(yTop) * 0x85EBCA77u)) >> 22;
}

HeightData* TerrainRenderer::HashedTile(int32_t xLeft, int32_t yTop, bool canAllocate) {
  std::vector<HeightData*>& bucket = tilesHash_[Bucket(xLeft, yTop)];
  for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
    if ((*it)->XLeft() != xLeft || (*it)->YTop() != yTop) continue;
    // A tile whose area changed is drawn until its replacement is there, and no longer: its
    // materials may be gone already (a land tile dropped). The source prepares the
    // replacement at once; the old one is freed at its next CleanUp.
    if (!(*it)->Dirty() || !canAllocate) return *it;
    HeightData* stale = *it;
    bucket.erase(std::next(it).base());
    stale->SetOnDestroy({});
    FreePatchOf(stale);
    stale->Release();
    break;
  }
  if (!canAllocate) return nullptr;
  HeightData* tile = heightDataSource_->GetData(xLeft, yTop, tileSize_ + 1, hdtSmallInt);
  tile->RegisterUse();
  tile->SetOnDestroy([this](HeightData* sender) { OnTileDestroyed(sender); });
  if (tile->DataState() != hdsNone) tile->SetDataType(hdtSmallInt);
  bucket.push_back(tile);
  return tile;
}

HeightData* TerrainRenderer::HashedTile(const Vector3f& tilePos, bool canAllocate) {
  return HashedTile(TileOrigin(tilePos.x, originTiles_.x), TileOrigin(tilePos.y, originTiles_.y),
                    canAllocate);
}

HeightData* TerrainRenderer::FindHeldTile(int32_t xLeft, int32_t yTop) const {
  for (HeightData* tile : tilesHash_[Bucket(xLeft, yTop)])
    if (tile->XLeft() == xLeft && tile->YTop() == yTop) return tile;
  return nullptr;
}

size_t TerrainRenderer::HeldTileCount() const {
  size_t n = 0;
  for (const auto& bucket : tilesHash_)
    n += bucket.size();
  return n;
}

void TerrainRenderer::MarkAllTilesAsUnused() {
  for (auto& bucket : tilesHash_)
    for (HeightData* tile : bucket)
      tile->SetTag(0);
}

void TerrainRenderer::MarkHashedTileAsUsed(const Vector3f& tilePos) {
  HashedTile(tilePos, true)->SetTag(1);
}

void TerrainRenderer::ReleaseAllUnusedTiles() {
  for (auto& bucket : tilesHash_) {
    for (size_t i = bucket.size(); i-- > 0;) {
      HeightData* tile = bucket[i];
      if (tile->Tag() != 0) continue;
      bucket.erase(bucket.begin() + std::ptrdiff_t(i));
      tile->Release();
    }
  }
}

void TerrainRenderer::ReleaseAllTiles() {
  for (auto& bucket : tilesHash_) {
    for (size_t i = bucket.size(); i-- > 0;) {
      HeightData* tile = bucket[i];
      tile->SetOnDestroy({});
      // Without its destroy notification the tile could not tell us to free its patch.
      FreePatchOf(tile);
      tile->Release();
    }
    bucket.clear();
  }
}

void TerrainRenderer::OnTileDestroyed(HeightData* sender) {
  FreePatchOf(sender);
  std::vector<HeightData*>& bucket = tilesHash_[Bucket(sender->XLeft(), sender->YTop())];
  auto it = std::find(bucket.begin(), bucket.end(), sender);
  if (it != bucket.end()) bucket.erase(it);
}

void TerrainRenderer::DestroyHandle() {
  SceneObject::DestroyHandle();
  ReleaseAllTiles();
  if (heightDataSource_) heightDataSource_->Clear();
}

// ---------------------------------------------------------------------------------------
// The frame

// The draw target's frame, opened with BeginFrame and closed with EndFrame however the frame
// ends. EndPatches turns the arrays off and puts the renderer's own material back for the
// post-render handlers; a frame that throws before it gets there is ended the same way, so
// no tile material stays applied and nothing stays pushed into the next frame.
class TerrainRenderer::DrawFrameScope {
public:
  DrawFrameScope(TerrainRenderer& renderer, RenderContextInfo& rci)
      : renderer_(renderer), rci_(rci), target_(*renderer.drawTarget_) {
    target_.BeginFrame(renderer, renderer.bufferVertices_, renderer.bufferTexPoints_);
  }
  ~DrawFrameScope() { End(); }
  DrawFrameScope(const DrawFrameScope&) = delete;
  DrawFrameScope& operator=(const DrawFrameScope&) = delete;

  TerrainDrawTarget& Target() { return target_; }
  void EndPatches() {
    if (patchesEnded_) return;
    patchesEnded_ = true;
    target_.EndPatches(renderer_);
    renderer_.ApplyTileMaterial(std::string(), rci_);
  }
  void End() {
    if (ended_) return;
    ended_ = true;
    EndPatches();
    target_.EndFrame(renderer_);
  }

private:
  TerrainRenderer& renderer_;
  RenderContextInfo& rci_;
  TerrainDrawTarget& target_;
  bool patchesEnded_ = false;
  bool ended_ = false;
};

ROAMPatch* TerrainRenderer::GetPreparedPatch(const Vector3f& tilePos, const Vector3f& eyePos,
                                             float texFactor, std::vector<HeightData*>* hdList) {
  HeightData* tile = HashedTile(tilePos, true);
  if (hdList) hdList->push_back(tile);
  tile->SetTag(1);
  // A provider that says ready without 16-bit samples has no terrain to draw either.
  if (tile->DataState() == hdsNone || !tile->SmallIntRaster()) return nullptr;
  ROAMPatch* patch = PatchOf(tile);
  if (!patch) {
    auto created = std::make_unique<ROAMPatch>();
    created->SetHeightData(tile);
    created->SetVertexScale({1, 1, 1});
    const float tf = texFactor;
    switch (tile->TextureCoordinatesMode()) {
      case tcmWorld:
        created->SetTextureScale({tf, -tf, tf});
        break;
      case tcmLocal: {
        const TexPoint s = tile->TextureCoordinatesScale(), o = tile->TextureCoordinatesOffset();
        created->SetTextureScale({tf * s.s, -tf * s.t, tf});
        created->SetTextureOffset({o.s, 1 + o.t, 0});
        break;
      }
      default:
        NESORIA_ASSERT(false);
    }
    created->ComputeVariance(clodPrecision_);
    patch = created.release();
    tile->SetObjectTag(patch);
  }
  // Placed anew every frame, relative to the origin of the moment: a move of the origin
  // re-prepares nothing. With the origin at zero these are the tile's own coordinates.
  patch->SetVertexOffset(tilePos);
  if (tile->TextureCoordinatesMode() == tcmWorld) {
    // The texture repeats: the origin's share of one repeat (worked out once a frame).
    const float tf = texFactor;
    patch->SetTextureOffset(
        {float(int64_t(tile->XLeft()) - origin_.x) * tf + originTextureShare_.s,
         1 - float(int64_t(tile->YTop()) - origin_.y) * tf - originTextureShare_.t, 0});
  }
  patch->SetObserverPosition(eyePos - tilePos);
  patch->SetPrecisionFactor(clodPrecisionFactor_);
  patch->ResetTessellation();
  return patch;
}

void TerrainRenderer::BuildList(RenderContextInfo& rci) {
  if (!heightDataSource_) return;
  const GridPoint frameOrigin = Origin();  // one origin for the whole frame
  originTiles_ = {frameOrigin.x / tileSize_, frameOrigin.y / tileSize_};
  currentMaterialName_.clear();
  const float t = float(tileSize_);

  // The eye in local coordinates, and the centre of the tile under it.
  const Vector3f observer = AbsoluteToLocal(XYZ(rci.cameraPosition));
  Vector3f vEye = observer;
  vEye.x = RoundF(vEye.x * invTileSize_ - 0.5f) * t + t / 2;
  vEye.y = RoundF(vEye.y * invTileSize_ - 0.5f) * t + t / 2;

  // Bounding radii of a tile; 256 local Z units span the whole 16-bit height range.
  const Vector3f scale = Scale();
  const float g2 = (t / 2 * scale.x) * (t / 2 * scale.x) + (t / 2 * scale.y) * (t / 2 * scale.y);
  const float tileRadius = std::sqrt((256 * scale.z) * (256 * scale.z) + g2) * 1.3f;
  const float tileGroundRadius = std::sqrt(g2);

  // The scan square: a whole number of tiles on each side of the eye's tile.
  float f = (rci.rcci.farClippingDistance + tileGroundRadius) / scale.x;
  f = RoundF(f / t + 1) * t;
  float minTilePosX = vEye.x - f, maxTilePosX = vEye.x + f;
  float minTilePosY = vEye.y - f, maxTilePosY = vEye.y + f;
  const float texFactor = 1.0f / (t * tilesPerTexture_);
  // The origin's share of one texture repeat, taken modulo the repeat in double; 0 near the
  // start.
  originTextureShare_ = {float(std::fmod(double(origin_.x) * texFactor, 1.0)),
                         float(std::fmod(double(origin_.y) * texFactor, 1.0))};
  const RenderContextClippingInfo clipping = rci.rcci;
  const float qDist = qualityDistance_ > 0 ? qualityDistance_ + tileRadius / 2 : -1;

  SetROAMTrianglesCapacity(maxCLODTriangles_);
  const int32_t bufferCapacity = 2 * (tileSize_ + 1) * (tileSize_ + 1);
  bufferVertices_.SetCapacity(bufferCapacity);
  bufferTexPoints_.SetCapacity(bufferCapacity);

  // The draw target's frame is open from here to frame.End(); the scope ends it also when a
  // tile request, a patch or a handler throws.
  DrawFrameScope frame(*this, rci);
  TerrainDrawTarget& target = frame.Target();

  lastTriangleCount_ = 0;
  patchList_.clear();
  rowList_.clear();
  prevRow_.clear();
  postRenderPatchList_.clear();
  postRenderHeightDataList_.clear();
  std::vector<ROAMPatch*>* postPatches = onPatchPostRender_ ? &postRenderPatchList_ : nullptr;
  std::vector<HeightData*>* postTiles =
      onHeightDataPostRender_ ? &postRenderHeightDataList_ : nullptr;
  MarkAllTilesAsUnused();
  const Matrix4f& absolute = AbsoluteMatrix();

  if (onGetTerrainBounds_) {
    float l = minTilePosX, tt = maxTilePosY, r = maxTilePosX, b = minTilePosY;
    onGetTerrainBounds_(l, tt, r, b);
    if (origin_.x != 0 || origin_.y != 0) {
      // The bounds are the height data's, the square is the origin's.
      l = float(double(l) - origin_.x);
      r = float(double(r) - origin_.x);
      tt = float(double(tt) - origin_.y);
      b = float(double(b) - origin_.y);
    }
    l = RoundF(l / t - 0.5f) * t + t / 2;
    b = RoundF(b / t - 0.5f) * t + t / 2;
    tt = RoundF(tt / t - 0.5f) * t - t / 2;
    r = RoundF(r / t - 0.5f) * t - t / 2;
    maxTilePosX = std::min(maxTilePosX, r);
    maxTilePosY = std::min(maxTilePosY, tt);
    minTilePosX = std::max(minTilePosX, l);
    minTilePosY = std::max(minTilePosY, b);
  }
  // Only whole tiles inside the addressable terrain: beyond it the steps below would no
  // longer move from one tile to the next. Both limits are tile centres on the scan's grid.
  // The grid's own end, cCoordinateLimit, lies that far off the render origin.
  const auto lowestCentre = [&](int32_t origin) {
    return std::max(-cMaxTerrainCoordinate, float(-int64_t(cCoordinateLimit) - origin)) + t / 2;
  };
  const auto highestCentre = [&](int32_t origin) {
    return std::min(cMaxTerrainCoordinate, float(int64_t(cCoordinateLimit) - origin)) - t / 2;
  };
  minTilePosX = std::max(minTilePosX, lowestCentre(origin_.x));
  minTilePosY = std::max(minTilePosY, lowestCentre(origin_.y));
  maxTilePosX = std::min(maxTilePosX, highestCentre(origin_.x));
  maxTilePosY = std::min(maxTilePosY, highestCentre(origin_.y));

  auto drawPatch = [&](ROAMPatch* patch) {
    ApplyTileMaterial(patch->HeightData()->MaterialName(), rci);
    target.DrawPatch(*patch, bufferVertices_, bufferVertexIndices_, bufferTexPoints_);
    lastTriangleCount_ += patch->TriangleCount();
  };

  Vector3f tilePos{0, minTilePosY, 0};
  for (; tilePos.y <= maxTilePosY; tilePos.y += t) {
    tilePos.x = minTilePosX;
    ROAMPatch* prevPatch = nullptr;
    for (size_t i = 0; tilePos.x <= maxTilePosX; tilePos.x += t, ++i) {
      const Vector3f absTilePos = TransformPoint(absolute, tilePos);
      if (IsVolumeClipped(absTilePos, tileRadius, clipping)) {
        // Fetched and kept all the same, so that turning never waits for tiles.
        MarkHashedTileAsUsed(tilePos);
        rowList_.push_back(nullptr);
        prevPatch = nullptr;
        continue;
      }
      ROAMPatch* patch = GetPreparedPatch(tilePos, observer, texFactor, postTiles);
      if (!patch) {
        rowList_.push_back(nullptr);
        prevPatch = nullptr;
        continue;
      }
      const float tileDist = Length(absTilePos - clipping.origin);
      patch->SetHighRes(tileDist < qDist);
      if (prevPatch) patch->ConnectToTheWest(prevPatch);
      if (i < prevRow_.size() && prevRow_[i]) patch->ConnectToTheNorth(prevRow_[i]);
      prevPatch = patch;
      rowList_.push_back(patch);
      if (patch->HighRes())
        drawPatch(patch);
      else
        patchList_.push_back(patch);
      if (postPatches) postPatches->push_back(patch);
    }
    std::swap(prevRow_, rowList_);
    rowList_.clear();
  }

  // A bintree is drawn only once the patches a full row after it are tessellated, so the
  // splits they force across its borders are in place.
  // A delta past the list's end draws the same way, all after all: capped, so that an
  // enormous scan square costs no empty iterations.
  const size_t rpIdxDelta =
      std::min(size_t(SaturatingRound(2 * f / t, INT32_MAX - 2)) + 2, patchList_.size());
  for (size_t idx = 0; idx < patchList_.size() + rpIdxDelta; ++idx) {
    if (idx < patchList_.size()) patchList_[idx]->Tesselate();
    if (idx >= rpIdxDelta) drawPatch(patchList_[idx - rpIdxDelta]);
  }

  frame.EndPatches();

  if (onPatchPostRender_) onPatchPostRender_(rci, postRenderPatchList_);
  if (onHeightDataPostRender_) onHeightDataPostRender_(rci, postRenderHeightDataList_);
  frame.End();

  ReleaseAllUnusedTiles();
  heightDataSource_->CleanUp();
}

void TerrainRenderer::ApplyTileMaterial(const std::string& name, RenderContextInfo& rci) {
  if (!materialLibrary_ || name == currentMaterialName_) return;
  drawTarget_->SwitchMaterial(*this, currentMaterialName_, name, rci);
  currentMaterialName_ = name;
}

// ---------------------------------------------------------------------------------------
// Height queries

float TerrainRenderer::InterpolatedHeight(const Vector4f& p) {
  if (!heightDataSource_) return 0;
  const Vector3f local = AbsoluteToLocal(XYZ(p));
  const GridPoint o = Origin();
  return heightDataSource_->InterpolatedHeight(double(local.x) + o.x, double(local.y) + o.y,
                                               tileSize_ + 1) *
         Scale().z / 128;
}

bool TerrainRenderer::RayCastIntersect(const Vector4f& rayStart, const Vector4f& rayVector,
                                       Vector4f* intersectPoint, Vector4f* intersectNormal) {
  if (!heightDataSource_) return false;
  float step = 100, distance = 100;
  const Vector3f dir = Normalize(XYZ(rayVector));
  const bool startedAbove = InterpolatedHeight(rayStart) < rayStart.y;
  Vector4f p{};
  float h = 0;
  bool hit = false;
  for (int probe = 0; probe < 101; ++probe) {
    p = {rayStart.x + dir.x * distance, rayStart.y + dir.y * distance,
         rayStart.z + dir.z * distance, 1};
    h = InterpolatedHeight(p);
    if (std::fabs(h - p.y) < 0.001f) {
      hit = true;
      break;
    }
    if (startedAbove) {
      if (h < p.y) distance += step;
      if (h > p.y) {
        step *= 0.5f;
        distance -= step;
      }
    } else if (h > p.y) {
      distance += step;
    }
  }
  if (!hit) return false;
  if (intersectPoint) *intersectPoint = p;
  if (intersectNormal) {
    Vector4f pA{p.x - 0.1f, 0, p.z, 1}, pB{p.x, 0, p.z - 0.1f, 1};
    pA.y = InterpolatedHeight(pA);
    pB.y = InterpolatedHeight(pB);
    const Vector3f n = Normalize(Cross(XYZ(p) - XYZ(pA), XYZ(pB) - XYZ(p)));
    *intersectNormal = {n.x, n.y, n.z, 0};
  }
  return true;
}

}  // namespace nesoria
