// The tiled landscape: an endless grid of land tiles, each made on demand from its seed.
#include "random_landscape/tiled_landscape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/base/assertion.h"
#include "platform/base/saturating_cast.h"
#include "platform/gl/material_library.h"
#include "platform/jobs/message_pump.h"
#include "platform/scene/camera.h"
#include "random_landscape/land_tile_schedule.h"
#include "random_landscape/random_generator.h"
#include "random_landscape/world_tile_seed.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

namespace {

// Resets a flag (and anything else) when a scope ends, also by an exception: a failed
// generation must not leave the landscape believing it is still busy.
template <typename F>
class ScopeExit {
public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

private:
  F f_;
};

}  // namespace

TiledRndLandscape::TiledRndLandscape(Component* owner) : BaseRandomHDS(owner) {
  SetCyclic(true);  // this class's constraints; no renderer is set yet
  isDefaultTile_ = [this](int32_t x, int32_t z) { return DefaultIsDefaultTile(x, z); };
  onCreateDefaultTile_ = [this](HeightData* hd) { DefaultOnCreateDefaultTile(hd); };
  SetGenerationRadius(2);
  landTileDensity_ = 1.0f;
  landCover_ = true;
}

TiledRndLandscape::~TiledRndLandscape() {
  // The workers stop first; a tile half adopted goes like the held ones.
  workers_.reset();
  DropAdoption();
  // Land tiles go first: each marks its area dirty here, which needs this source whole.
  while (!landTiles_.empty())
    landTiles_.pop_back();
}

void TiledRndLandscape::SetTerrainRenderer(nesoria::TerrainRenderer* value) {
  WatchTerrainRenderer(value);
  if (value) value->SetHeightDataSource(this);
  LinkOrigin();
}

void TiledRndLandscape::SetCamera(nesoria::Camera* camera) {
  camera_ = camera;
  LinkOrigin();
}

void TiledRndLandscape::LinkOrigin() {
  // The landscape moves the camera (Initialize, Relocate), and with it the camera's render
  // origin; the renderer draws around that same origin.
  if (camera_ && terrainRenderer_ && camera_->Parent() == terrainRenderer_->Parent())
    terrainRenderer_->SetOriginCamera(camera_);
}

void TiledRndLandscape::SetCyclic(bool value) {
  cyclic_ = value;
  if (!terrainRenderer_) return;
  if (value)
    terrainRenderer_->SetOnGetTerrainBounds({});
  else
    terrainRenderer_->SetOnGetTerrainBounds(
        [this](float& l, float& t, float& r, float& b) { GetTerrainBounds(l, t, r, b); });
}

void TiledRndLandscape::SetSeed(int32_t value) {
  seed_ = value;
  InitializeRandomGenerator(value);
}

void TiledRndLandscape::SetGenerationRadius(int32_t value) {
  generationRadius_ = value;
  settledBatch_ = 0;
  genRadius_.clear();
  // Quarter-turn rotations of (j, i): every offset of the disc once, in a fixed order.
  for (int32_t i = 0; i <= value; ++i)
    for (int32_t j = 1; j <= value; ++j) {
      const float dist = std::sqrt(float(j * j + i * i));
      if (int32_t(dist) <= value) {
        genRadius_.push_back({j, i});
        genRadius_.push_back({-i, j});
        genRadius_.push_back({-j, -i});
        genRadius_.push_back({i, -j});
      }
    }
  landTiles_.reserve(2 * genRadius_.size());
}

std::string TiledRndLandscape::Task() const {
  if (workers_) return workers_->Task();
  const CustomRandomHDS* tile = ComputedLandTile();
  return tile ? tile->Task() : std::string("Idle");
}

int32_t TiledRndLandscape::TaskProgress() const {
  if (workers_) return workers_->TaskProgress();
  const CustomRandomHDS* tile = ComputedLandTile();
  return tile ? tile->TaskProgress() : 0;
}

GeneratorTask TiledRndLandscape::TakeRecentTask() {
  if (workers_) return workers_->TakeRecentTask();
  return {Task(), TaskProgress()};
}

int32_t TiledRndLandscape::LandTileSeed(int32_t x, int32_t z) const {
  if (worldSeed_ != 0) return WorldTileSeed(worldSeed_, x, z);
  return int32_t(uint32_t(x) + uint32_t(z) * uint32_t(extentX_) + uint32_t(baseSeed_));
}

void TiledRndLandscape::ConstrainTileIndex(int32_t& x, int32_t& z) const {
  if (cyclic_) return;
  // Bounded: clamped with the bound in terrain units, like terrain coordinates.
  const int64_t maxX = int64_t(extentX_) * landTileSize_, maxZ = int64_t(extentZ_) * landTileSize_;
  if (x < 0) x = 0;
  if (x > maxX) x = int32_t(maxX);
  if (z < 0) z = 0;
  if (z > maxZ) z = int32_t(maxZ);
}

void TiledRndLandscape::FindLandTile(double x, double z, int32_t& tileX, int32_t& tileZ) const {
  const double s = double(landTileSize_);
  // Saturated: the camera may be anywhere, and the grid ends at +-2^30 tiles.
  tileX = SaturatingFloor(x / s);
  tileZ = SaturatingFloor(z / s);
  ConstrainTileIndex(tileX, tileZ);
}

void TiledRndLandscape::CameraPosition(int32_t& tileX, int32_t& tileZ) const {
  const Vector3d p = camera_->FramePosition();
  FindLandTile(-p.x, p.z, tileX, tileZ);
}

void TiledRndLandscape::GetTerrainBounds(float& l, float& t, float& r, float& b) const {
  l = 0;
  t = float(extentZ_) * float(landTileSize_);
  r = float(extentX_) * float(landTileSize_);
  b = 0;
}

bool TiledRndLandscape::DefaultIsDefaultTile(int32_t x, int32_t z) const {
  InitializeRandomGenerator(LandTileSeed(x, z));
  return Random() >= double(landTileDensity_);
}

void TiledRndLandscape::DefaultOnCreateDefaultTile(HeightData* heightData) {
  heightData->SetDataState(hdsNone);
}

CustomRandomHDS* TiledRndLandscape::FindLandTileAt(int32_t x, int32_t z) const {
  for (const auto& tile : landTiles_)
    if (tile->LandTileInfo().x == x && tile->LandTileInfo().z == z) return tile.get();
  return nullptr;
}

void TiledRndLandscape::ApplyLighting(CustomRandomHDS& landTile) const {
  landTile.SetLighting(lighting_);
  landTile.SetLightColor(lightColor_);
  landTile.SetLightDirection(lightDirection_);
  landTile.SetLightSmoothing(lightSmoothing_);
  landTile.SetShadows(shadows_);
}

void TiledRndLandscape::ApplyTexture(CustomRandomHDS& landTile) const {
  landTile.SetLandCover(landCover_);
  landTile.SetMaterialName(materialName_);
  landTile.SetTextureScale(textureScale_);
  if (onDrawTexture_) landTile.SetOnDrawTexture(onDrawTexture_);
}

void TiledRndLandscape::ApplyTopography(CustomRandomHDS& landTile) const {
  landTile.SetErosionByFraction(erosionByFraction_);
  landTile.SetErosionByLife(erosionByLife_);
  landTile.SetErosionByRain(erosionByRain_);
  landTile.SetErosionBySea(erosionBySea_);
  landTile.SetSea(sea_);
  landTile.SetInternalSeaLevel(seaLevel_);
  landTile.SetInternalSeaTransparency(seaTransparency_);
}

std::string TiledRndLandscape::LandTileName(int32_t x, int32_t z) {
  char name[64];
  std::snprintf(name, sizeof name, "Land_%s%lld%s%lld_", x >= 0 ? "p" : "n", std::llabs(int64_t(x)),
                z >= 0 ? "p" : "n", std::llabs(int64_t(z)));
  return name;
}

void TiledRndLandscape::AttachLandTile(CustomRandomHDS& landTile, int32_t aX, int32_t aZ) const {
  AttachLandTile(landTile, aX, aZ, terrainRenderer_);
}

void TiledRndLandscape::AttachLandTile(CustomRandomHDS& landTile, int32_t aX, int32_t aZ,
                                       nesoria::TerrainRenderer* renderer) const {
  landTile.SetLandTileInfo({aX, aZ, hdsPreparing});
  landTile.SetCyclic(false);
  landTile.SetTerrainRenderer(renderer);
  landTile.SetSeed(LandTileSeed(aX, aZ));
  landTile.SetName(LandTileName(aX, aZ));
  if (landTileAmbient_) landTile.SetAmbientLight(*landTileAmbient_);
}

void TiledRndLandscape::ComputeLandTile(int32_t aX, int32_t aZ,
                                        std::unique_ptr<CustomRandomHDS> newLandTile) {
  CustomRandomHDS& tile = *newLandTile;
  landTileComputing_ = true;
  ScopeExit done([this] {
    computedLandTile_ = nullptr;
    landTileComputing_ = false;
  });
  AttachLandTile(tile, aX, aZ);
  computedLandTile_ = &tile;
  if (onCreateLandTile_) onCreateLandTile_(aX, aZ, tile.Seed(), tile);
  LandTileRecord info = tile.LandTileInfo();
  info.State = hdsReady;
  tile.SetLandTileInfo(info);
  // The renderer asks for this area again at the next frame and gets the new land.
  MarkDirty(CustomRandomHDS::LandTileArea(aX, aZ, landTileSize_));
  computedLandTile_ = nullptr;
  landTileComputing_ = false;
  landTiles_.push_back(std::move(newLandTile));
  ProcessMessagesNow();
}

namespace {

// The texture materials of a finished tile, made from its bitmaps (taken), in the order of
// its parts.
std::vector<std::unique_ptr<LibMaterial>> MaterialsOf(const CustomRandomHDS& tile,
                                                      TileTexture texture) {
  std::vector<std::unique_ptr<LibMaterial>> materials;
  materials.reserve(texture.parts.size());
  for (int32_t j = 0; j < texture.tiles; ++j)
    for (int32_t i = 0; i < texture.tiles; ++i)
      materials.push_back(LandTileMaterial(
          tile.TileMaterialName(i, j),
          std::move(texture.parts[size_t(j) * size_t(texture.tiles) + size_t(i)])));
  return materials;
}

}  // namespace

void TiledRndLandscape::MakeLandTileHere(int32_t aX, int32_t aZ) {
  const LandTileRecipe recipe = MakeLandTileRecipe();
  if (!recipe) throw std::logic_error("TiledRndLandscape: this landscape has no land tile recipe");
  LandTileProduct made;
  {
    landTileComputing_ = true;
    madeHere_ = &made;
    ScopeExit done([this] {
      madeHere_ = nullptr;
      landTileComputing_ = false;
    });
    recipe(aX, aZ, LandTileSeed(aX, aZ), made);
  }
  if (!made.tile)
    throw std::logic_error("Land tile " + LandTileName(aX, aZ) + ": the recipe made no tile");
  std::vector<std::unique_ptr<LibMaterial>> materials =
      MaterialsOf(*made.tile, std::move(made.texture));
  if (onPrepareMaterial_)
    for (const std::unique_ptr<LibMaterial>& material : materials)
      onPrepareMaterial_(*material);
  JoinLandTile(std::move(made.tile), aX, aZ, materials);
  ProcessMessagesNow();
}

void TiledRndLandscape::JoinLandTile(std::unique_ptr<CustomRandomHDS> tile, int32_t x, int32_t z,
                                     std::vector<std::unique_ptr<LibMaterial>>& materials) {
  // The library holds the materials of the tiles held, no others: they come in with the tile.
  if (MaterialLibrary* library = terrainRenderer_ ? terrainRenderer_->MaterialLibrary() : nullptr)
    for (std::unique_ptr<LibMaterial>& material : materials)
      library->AdoptMaterial(std::move(material));
  materials.clear();
  tile->SetOwner(this);
  tile->SetTerrainRenderer(terrainRenderer_);
  tile->FitRenderer();
  LandTileRecord info = tile->LandTileInfo();
  info.State = hdsReady;
  tile->SetLandTileInfo(info);
  CustomRandomHDS& held = *tile;
  landTiles_.push_back(std::move(tile));
  ++landTilesAdopted_;
  // The renderer asks for this area again and gets the new land, textures ready.
  MarkDirty(CustomRandomHDS::LandTileArea(x, z, landTileSize_));
  if (onLandTileAdopted_) onLandTileAdopted_(held);
}

void TiledRndLandscape::Initialize(double ax, double az) {
  oldCamX_ = oldCamZ_ = -99999;
  camera_->SetFramePosition({ax, camera_->FramePosition().y, az});
  int32_t cx, cz;
  CameraPosition(cx, cz);
  MakeRing(cx, cz, true);
}

void TiledRndLandscape::Relocate(double ax, double az) {
  oldCamX_ = oldCamZ_ = -99999;
  camera_->SetFramePosition({ax, camera_->FramePosition().y, az});
  int32_t cx, cz;
  CameraPosition(cx, cz);
  const int32_t keep = (workers_ ? Reach() : generationRadius_) + 1;
  // Tiles out of reach go first, so the memory they held is free for the new ones. They are
  // moved out of the list before they are freed: a tile's destructor calls back into here.
  std::vector<std::unique_ptr<CustomRandomHDS>> dropped;
  std::vector<std::unique_ptr<CustomRandomHDS>> kept;
  for (auto& tile : landTiles_) {
    const int64_t dx = int64_t(cx) - tile->LandTileInfo().x;
    const int64_t dz = int64_t(cz) - tile->LandTileInfo().z;
    const bool inReach = std::sqrt(double(dx * dx + dz * dz)) <= double(keep);
    (inReach ? kept : dropped).push_back(std::move(tile));
  }
  landTiles_ = std::move(kept);
  dropped.clear();
  if (workers_) {
    DropAdoption();
    for (const auto& [x, z] : workers_->OrderedCells()) {
      const int64_t dx = int64_t(cx) - x, dz = int64_t(cz) - z;
      if (std::sqrt(double(dx * dx + dz * dz)) > double(keep)) workers_->Cancel(x, z);
    }
  }
  MakeRing(cx, cz, false);
}

void TiledRndLandscape::DiscardLandTiles() {
  NESORIA_ASSERT(!landTileComputing_);
  AbandonOrders();
  std::vector<std::unique_ptr<CustomRandomHDS>> dropped = std::move(landTiles_);
  landTiles_.clear();
  while (!dropped.empty())
    dropped.pop_back();
  oldCamX_ = oldCamZ_ = -99999;
}

void TiledRndLandscape::MakeRing(int32_t cx, int32_t cz, bool startingTile) {
  if (workers_) {
    MakeRingAsynchronously(cx, cz, startingTile);
    return;
  }
  struct Cell {
    int32_t x, z;
  };
  std::vector<Cell> cells;
  if (!FindLandTileAt(cx, cz) && (startingTile || !isDefaultTile_(cx, cz)))
    cells.push_back({cx, cz});
  for (const RelativeCoordinate& o : genRadius_) {
    const int32_t x = cx + o.dx, z = cz + o.dz;
    if (!isDefaultTile_(x, z) && !FindLandTileAt(x, z)) cells.push_back({x, z});
  }
  ring_ = {0, int32_t(cells.size())};
  ScopeExit done([this] { ring_ = {}; });
  for (const Cell& c : cells) {
    const bool centre = c.x == cx && c.z == cz;
    // Start-up makes its first tile unasked: the camera needs ground under it.
    if (!(centre && startingTile) && onStopInitialize_ && onStopInitialize_()) return;
    CreateAndComputeLandTile(c.x, c.z);
    ++ring_.done;
    if (centre && startingTile) {
      // The first land tile has just set the renderer's ground scale (1 for 128-unit tiles).
      const Coordinates3f scale = terrainRenderer_->Scale();
      const Vector3d p = camera_->FramePosition();
      camera_->SetFramePosition({p.x * scale.x, p.y, p.z * scale.z});
    }
  }
}

void TiledRndLandscape::Update() {
  if (workers_) {
    UpdateAsynchronously();
    return;
  }
  int32_t cx0, cz0;
  CameraPosition(cx0, cz0);
  if (mapUpdating_ || (cx0 == oldCamX_ && cz0 == oldCamZ_)) return;
  ScopeExit done([this] { mapUpdating_ = false; });
  for (const RelativeCoordinate& o : genRadius_) {
    mapUpdating_ = true;
    int32_t cx = cx0 + o.dx, cz = cz0 + o.dz;
    ConstrainTileIndex(cx, cz);
    if (isDefaultTile_(cx, cz)) continue;
    bool ready = false;
    for (const auto& tile : landTiles_)
      if (tile->LandTileInfo().x == cx && tile->LandTileInfo().z == cz &&
          tile->LandTileInfo().State == hdsReady)
        ready = true;
    if (ready || landTileComputing_) continue;

    if (int32_t(landTiles_.size()) >= landTileCapacity_ && !landTiles_.empty()) {
      // Drop the farthest tile (the first one wins ties) if it lies beyond the disc's rim.
      size_t farthest = 0;
      int64_t farthestDist = -1;
      for (size_t i = 0; i < landTiles_.size(); ++i) {
        const int64_t dx = int64_t(cx0) - landTiles_[i]->LandTileInfo().x;
        const int64_t dz = int64_t(cz0) - landTiles_[i]->LandTileInfo().z;
        if (dx * dx + dz * dz > farthestDist) {
          farthestDist = dx * dx + dz * dz;
          farthest = i;
        }
      }
      if (std::sqrt(double(farthestDist)) > double(generationRadius_ + 1))
        landTiles_.erase(landTiles_.begin() + std::ptrdiff_t(farthest));
    }
    CreateAndComputeLandTile(cx, cz);
    return;
  }
  oldCamX_ = cx0;
  oldCamZ_ = cz0;
}

float TiledRndLandscape::InterpolatedHeight(double x, double y, int32_t tileSize) {
  const int32_t t = terrainRenderer_ ? terrainRenderer_->TileSize() : 0;
  if (t <= 0 || tileSize != t + 1 ||
      !(std::fabs(x) < double(cCoordinateLimit) && std::fabs(y) < double(cCoordinateLimit)))
    return HeightDataSource::InterpolatedHeight(x, y, tileSize);
  // The tile of the renderer's own grid, with the renderer's keys: usually the one it holds.
  const int32_t xLeft = SaturatingFloor(x / t) * t;
  const int32_t yTop = SaturatingFloor(y / t) * t;
  HeightData* tile = GetData(xLeft, yTop, tileSize, hdtSmallInt);
  if (tile->DataState() == hdsNone) return DefaultHeight();
  return tile->InterpolatedHeight(float(x - xLeft), float(y - yTop));
}

void TiledRndLandscape::StartPreparingData(HeightData* heightData) {
  heightData->SetDataState(hdsPreparing);
  const int64_t t = terrainRenderer_ ? terrainRenderer_->TileSize() : 0;
  if (t <= 0 || std::llabs(int64_t(heightData->XLeft())) % t != 0 ||
      std::llabs(int64_t(heightData->YTop())) % t != 0) {
    heightData->SetDataState(hdsNone);
    return;
  }
  int32_t tx, tz;
  FindLandTile(double(heightData->XLeft()), double(heightData->YTop()), tx, tz);
  if (isDefaultTile_(tx, tz)) {
    if (onCreateDefaultTile_)
      onCreateDefaultTile_(heightData);
    else
      heightData->SetDataState(hdsNone);
    return;
  }
  CustomRandomHDS* tile = FindLandTileAt(tx, tz);
  if (tile && tile->LandTileInfo().State == hdsReady)
    tile->StartPreparingData(heightData);
  else
    heightData->SetDataState(hdsNone);
}

// ---------------------------------------------------------------------------------------
// Land tiles made off the frame

void TiledRndLandscape::SetWorkerThreads(int32_t threads) {
  if (threads > 0 && !MakeLandTileRecipe())
    throw std::logic_error("TiledRndLandscape: this landscape cannot make land tiles on workers");
  if (threads == WorkerThreads()) return;
  AbandonOrders();
  workers_.reset();
  if (threads > 0) workers_ = std::make_unique<LandTileWorkers>(threads);
}

void TiledRndLandscape::DropAdoption() {
  adopting_.reset();
  adoptingMaterials_.clear();
  adoptNext_ = 0;
}

void TiledRndLandscape::AbandonOrders() {
  DropAdoption();
  if (workers_) workers_->CancelAll();
  ++batch_;
  recipe_.reset();
  defaultCells_.clear();
}

TiledRndLandscape::AdoptionClock::result_type TiledRndLandscape::AdoptionNow() const {
  return adoptionClock_ ? adoptionClock_() : std::chrono::steady_clock::now();
}

bool TiledRndLandscape::IsDefaultCell(int32_t x, int32_t z) {
  const auto key = std::make_pair(x, z);
  const auto it = defaultCells_.find(key);
  if (it != defaultCells_.end()) return it->second;
  // Forgotten now and then: the cells met on a long flight would pile up.
  if (defaultCells_.size() > 4096) defaultCells_.clear();
  const bool isDefault = isDefaultTile_(x, z);
  defaultCells_.emplace(key, isDefault);
  return isDefault;
}

void TiledRndLandscape::OrderLandTile(int32_t x, int32_t z, double priority) {
  // The settings are read once per batch: every tile of it is made from the same snapshot.
  if (!recipe_) recipe_ = std::make_shared<const LandTileRecipe>(MakeLandTileRecipe());
  workers_->Order(x, z, LandTileSeed(x, z), batch_, recipe_, priority);
}

bool TiledRndLandscape::Wanted(const MadeLandTile& made, int32_t cx, int32_t cz) const {
  if (made.batch != batch_ || FindLandTileAt(made.x, made.z)) return false;
  const int64_t dx = int64_t(cx) - made.x, dz = int64_t(cz) - made.z;
  return std::sqrt(double(dx * dx + dz * dz)) <= double(Reach() + 1);
}

bool TiledRndLandscape::AdoptLandTile(std::chrono::nanoseconds budget) {
  if (!workers_) return false;
  const auto start = AdoptionNow();
  if (!adopting_) {
    int32_t cx, cz;
    CameraPosition(cx, cz);
    while (std::optional<MadeLandTile> made = workers_->TakeFinished()) {
      if (made->failure) {
        try {
          std::rethrow_exception(made->failure);
        } catch (const std::exception& e) {
          throw std::runtime_error("Land tile " + LandTileName(made->x, made->z) +
                                   " could not be made: " + e.what());
        }
      }
      if (!made->tile || !Wanted(*made, cx, cz)) continue;
      // Its bitmaps become materials here, on the thread that owns the library, and wait
      // with the tile until all are prepared.
      adoptingMaterials_ = MaterialsOf(*made->tile, std::move(made->texture));
      adopting_ = std::move(made);
      adoptNext_ = 0;
      break;
    }
    if (!adopting_) return false;
  }
  while (adoptNext_ < adoptingMaterials_.size()) {
    if (onPrepareMaterial_) onPrepareMaterial_(*adoptingMaterials_[adoptNext_]);
    ++adoptNext_;
    if (adoptNext_ < adoptingMaterials_.size() && AdoptionNow() - start >= budget) return false;
  }
  std::unique_ptr<CustomRandomHDS> tile = std::move(adopting_->tile);
  std::vector<std::unique_ptr<LibMaterial>> materials = std::move(adoptingMaterials_);
  const int32_t x = adopting_->x, z = adopting_->z;
  DropAdoption();
  JoinLandTile(std::move(tile), x, z, materials);
  return true;
}

void TiledRndLandscape::UpdateAsynchronously() {
  int32_t cx0, cz0;
  CameraPosition(cx0, cz0);
  const int32_t reach = Reach(), keep = reach + 1;
  const auto outOfReach = [&](int32_t x, int32_t z) {
    const int64_t dx = int64_t(cx0) - x, dz = int64_t(cz0) - z;
    return std::sqrt(double(dx * dx + dz * dz)) > double(keep);
  };
  // Far tiles go, and so do orders that have left reach.
  if (cx0 != oldCamX_ || cz0 != oldCamZ_) {
    std::vector<std::unique_ptr<CustomRandomHDS>> dropped;
    for (auto it = landTiles_.begin(); it != landTiles_.end();) {
      if (outOfReach((*it)->LandTileInfo().x, (*it)->LandTileInfo().z)) {
        dropped.push_back(std::move(*it));
        it = landTiles_.erase(it);
      } else {
        ++it;
      }
    }
    dropped.clear();  // out of the list first: a tile's destructor calls back into here
    settledBatch_ = 0;
    for (const auto& [x, z] : workers_->OrderedCells())
      if (outOfReach(x, z)) workers_->Cancel(x, z);
    oldCamX_ = cx0;
    oldCamZ_ = cz0;
  }
  // Nothing is missing around this cell: nothing to look at until the camera moves on, or a
  // tile comes or goes.
  if (settledBatch_ == batch_ && settledTiles_ == landTilesAdopted_) return;
  // Enough orders to keep every worker busy and one waiting, no more: orders wait in the
  // camera's order of the moment they were made, and the camera moves on.
  const size_t enough = size_t(workers_->Threads()) + 1;
  if (workers_->Outstanding() >= enough) return;
  const Vector3d p = camera_->FramePosition();
  const Vector3f d = camera_->Direction();
  const double s = double(landTileSize_);
  // Frame (X, Z) lies above terrain (-X, Z): the heading turns the same way.
  const std::vector<GridCell> order = LandTileOrder(-p.x / s, p.z / s, -d.x, d.z, reach);
  double priority = 0;
  for (const GridCell& c : order) {
    priority += 1;
    int32_t x = c.x, z = c.z;
    ConstrainTileIndex(x, z);
    if (IsDefaultCell(x, z) || FindLandTileAt(x, z) || workers_->Ordered(x, z)) continue;
    if (adopting_ && adopting_->x == x && adopting_->z == z) continue;
    OrderLandTile(x, z, priority);
    if (workers_->Outstanding() >= enough) return;
  }
  if (workers_->Outstanding() == 0 && !adopting_ && workers_->OrderedCells().empty()) {
    settledBatch_ = batch_;
    settledTiles_ = landTilesAdopted_;
  }
}

void TiledRndLandscape::MakeRingAsynchronously(int32_t cx, int32_t cz, bool startingTile) {
  struct Cell {
    int32_t x, z;
  };
  std::vector<Cell> cells;
  if (startingTile || !IsDefaultCell(cx, cz)) cells.push_back({cx, cz});
  for (const RelativeCoordinate& o : genRadius_)
    if (!IsDefaultCell(cx + o.dx, cz + o.dz)) cells.push_back({cx + o.dx, cz + o.dz});
  double priority = 0;
  int32_t toMake = 0;
  for (const Cell& c : cells) {
    priority += 1;
    if (FindLandTileAt(c.x, c.z)) continue;
    ++toMake;
    if (!workers_->Ordered(c.x, c.z)) OrderLandTile(c.x, c.z, priority);
  }
  ring_ = {0, toMake};
  ScopeExit done([this] { ring_ = {}; });
  bool centreScaled = !startingTile;
  for (;;) {
    int32_t missing = 0;
    for (const Cell& c : cells)
      missing += FindLandTileAt(c.x, c.z) == nullptr;
    ring_.done = toMake - missing;
    if (!centreScaled && FindLandTileAt(cx, cz)) {
      // The first land tile has just set the renderer's ground scale (1 for 128-unit tiles).
      centreScaled = true;
      const Coordinates3f scale = terrainRenderer_->Scale();
      const Vector3d p = camera_->FramePosition();
      camera_->SetFramePosition({p.x * scale.x, p.y, p.z * scale.z});
    }
    if (missing == 0) return;
    for (const Cell& c : cells) {
      // An order lost on the way (its tile found unwanted, say) is made again.
      const bool inHand = adopting_ && adopting_->x == c.x && adopting_->z == c.z;
      if (!inHand && !FindLandTileAt(c.x, c.z) && !workers_->Ordered(c.x, c.z))
        OrderLandTile(c.x, c.z, 0);
    }
    // A stop leaves the orders in hand: the tiles they make are adopted as the camera flies,
    // or dropped when the landscape goes.
    if (onStopInitialize_ && onStopInitialize_()) return;
    // Everything finished is adopted at once: no frame is drawn meanwhile.
    if (!AdoptLandTile(std::chrono::nanoseconds::max()) && !adopting_)
      workers_->WaitForFinished(std::chrono::milliseconds(10));
    ProcessMessagesNow();
  }
}

}  // namespace nesoria
