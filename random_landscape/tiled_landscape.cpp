// The tiled landscape: an endless grid of land tiles, each made on demand from its seed.
#include "random_landscape/tiled_landscape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/base/assertion.h"
#include "platform/base/saturating_cast.h"
#include "platform/base/scope_exit.h"
#include "platform/gl/material_library.h"
#include "platform/jobs/message_pump.h"
#include "platform/scene/camera.h"
#include "random_landscape/random_generator.h"
#include "random_landscape/world_tile_seed.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

// The schedule is built in the initialiser list because the body already needs it:
// SetGenerationRadius calls into it.
TiledRndLandscape::TiledRndLandscape(Component* owner)
    : BaseRandomHDS(owner), schedule_(std::make_unique<SynchronousTileSchedule>(*this)) {
  SetCyclic(true);  // this class's constraints; no renderer is set yet
  // Both defaults go through the replaceable events, so the rest of the class calls only the
  // event. isDefaultTile_ is called without an emptiness test, so a replacement must hold a
  // callable; onCreateDefaultTile_ may be empty.
  isDefaultTile_ = [this](int32_t x, int32_t z) { return DefaultIsDefaultTile(x, z); };
  onCreateDefaultTile_ = [this](HeightData* hd) { DefaultOnCreateDefaultTile(hd); };
  SetGenerationRadius(2);
  texture_.landCover = true;
}

TiledRndLandscape::~TiledRndLandscape() {
  // The workers stop first; a tile half adopted goes like the held ones.
  schedule_.reset();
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

// Both setters call this, so camera and renderer may be given in either order; nothing is linked
// until both are there under one parent.
void TiledRndLandscape::LinkOrigin() {
  // The landscape moves the camera (Initialize, Relocate), and with it the camera's render
  // origin; the renderer draws around that same origin.
  if (camera_ && terrainRenderer_ && camera_->Parent() == terrainRenderer_->Parent())
    terrainRenderer_->SetOriginCamera(camera_);
}

void TiledRndLandscape::SetCyclic(bool value) {
  // The flag is kept even without a renderer, but the bounds event reaches only a renderer that is
  // already set.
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
  // A worker schedule stops looking for tiles once it finds none missing around the camera. A new
  // radius can make that finding out of date.
  schedule_->Unsettle();
  genRadius_.clear();
  // Quarter-turn rotations of (j, i): every offset of the disc once, in a fixed order.
  for (int32_t i = 0; i <= value; ++i)
    for (int32_t j = 1; j <= value; ++j) {
      const float dist = std::sqrt(float(j * j + i * i));
      // The distance is truncated before the test, so the disc takes every offset nearer than
      // value + 1. Radius 2 accepts (2, 2) at 2.83 and gives 24 offsets, the 5 by 5 square without
      // its centre; radius 3 refuses (3, 3) at 4.24. Since j starts at 1, the centre is never
      // listed, and MakeRing adds it itself.
      if (int32_t(dist) <= value) {
        genRadius_.push_back({j, i});
        genRadius_.push_back({-i, j});
        genRadius_.push_back({-j, -i});
        genRadius_.push_back({i, -j});
      }
    }
  landTiles_.reserve(2 * genRadius_.size());
}

std::string TiledRndLandscape::Task() const { return schedule_->Task(); }

int32_t TiledRndLandscape::TaskProgress() const { return schedule_->TaskProgress(); }

int32_t TiledRndLandscape::LandTileSeed(const TileGridSettings& grid, int32_t x, int32_t z) {
  // A nonzero world ignores both extentX and baseSeed.
  if (grid.worldSeed != 0) return WorldTileSeed(grid.worldSeed, x, z);
  // Unsigned arithmetic makes negative indices and overflow wrap in a defined way. With extentX
  // 1000 and base seed 5, tile (3, 2) gets 3 + 2000 + 5 = 2008. Changing extentX therefore changes
  // the seed of every tile with z other than 0.
  return int32_t(uint32_t(x) + uint32_t(z) * uint32_t(grid.extentX) + uint32_t(grid.baseSeed));
}

void TiledRndLandscape::ConstrainTileIndex(int32_t& x, int32_t& z) const {
  if (cyclic_) return;
  // Bounded: clamped with the bound in terrain units, like terrain coordinates.
  const int64_t maxX = int64_t(grid_.extentX) * grid_.tileSize,
                maxZ = int64_t(grid_.extentZ) * grid_.tileSize;
  if (x < 0) x = 0;
  // The bound is 64-bit because the product can exceed 32 bits. The cast back loses nothing, as
  // this branch is taken only when the bound is below an int32_t.
  if (x > maxX) x = int32_t(maxX);
  if (z < 0) z = 0;
  if (z > maxZ) z = int32_t(maxZ);
}

void TiledRndLandscape::FindLandTile(double x, double z, int32_t& tileX, int32_t& tileZ) const {
  // Dividing as double and flooring keeps tiles left of zero apart from tile 0: with 128-unit
  // tiles, x = -1 falls in tile -1 and x = 300 in tile 2.
  const double s = double(grid_.tileSize);
  // Saturated: the camera may be anywhere, and the grid ends at +-2^30 tiles.
  tileX = SaturatingFloor(x / s);
  tileZ = SaturatingFloor(z / s);
  ConstrainTileIndex(tileX, tileZ);
}

void TiledRndLandscape::CameraPosition(int32_t& tileX, int32_t& tileZ) const {
  // Needs a camera. X is mirrored between frame and terrain: with 128-unit tiles, frame X = -300
  // is terrain x = 300, tile 2.
  const Vector3d p = camera_->FramePosition();
  FindLandTile(-p.x, p.z, tileX, tileZ);
}

void TiledRndLandscape::GetTerrainBounds(float& l, float& t, float& r, float& b) const {
  l = 0;
  t = float(grid_.extentZ) * float(grid_.tileSize);
  r = float(grid_.extentX) * float(grid_.tileSize);
  b = 0;
}

bool TiledRndLandscape::DefaultIsDefaultTile(int32_t x, int32_t z) const {
  // Reseeding from the tile's own seed makes the answer repeatable for a position, whatever was
  // drawn before. It also replaces the state of the shared generator, so a caller in the middle of
  // a random sequence loses its place.
  InitializeRandomGenerator(LandTileSeed(x, z));
  // The density is the threshold for having land: at density 0.6 a draw of 0.7 leaves the position
  // a default tile, and a draw of 0.3 gives it land.
  return Random() >= double(grid_.density);
}

void TiledRndLandscape::DefaultOnCreateDefaultTile(HeightData* heightData) {
  heightData->SetDataState(hdsNone);
}

// Finds a held tile in any state, so a caller that needs finished land must test State too. The
// list keeps ownership: the pointer is good only until the tile is dropped.
CustomRandomHDS* TiledRndLandscape::FindLandTileAt(int32_t x, int32_t z) const {
  for (const auto& tile : landTiles_)
    if (tile->LandTileInfo().x == x && tile->LandTileInfo().z == z) return tile.get();
  return nullptr;
}

LandTileSettings TiledRndLandscape::TileSettings() const {
  LandTileSettings s;
  s.grid = grid_;
  s.erosion = erosion_;
  s.sea = sea_;
  s.lighting = lighting_;
  s.texture = texture_;
  return s;
}

void TiledRndLandscape::ApplyTileSettings(const LandTileSettings& settings,
                                          CustomRandomHDS& landTile) {
  landTile.SetErosionGroup(settings.erosion);
  landTile.SetSeaGroup(settings.sea);
  landTile.SetLightingGroup(settings.lighting);
  landTile.SetTextureGroup(settings.texture);
}

std::string TiledRndLandscape::LandTileName(int32_t x, int32_t z) {
  char name[64];
  // Widening before llabs lets the lowest int32_t through. The closing underscore keeps one name
  // from being the prefix of another, as "Land_p1p1" would be of "Land_p1p12". The longest name
  // has 28 characters.
  std::snprintf(name, sizeof name, "Land_%s%lld%s%lld_", x >= 0 ? "p" : "n", std::llabs(int64_t(x)),
                z >= 0 ? "p" : "n", std::llabs(int64_t(z)));
  return name;
}

void TiledRndLandscape::AttachLandTile(CustomRandomHDS& landTile, int32_t aX, int32_t aZ) const {
  AttachLandTile(landTile, aX, aZ, terrainRenderer_);
}

void TiledRndLandscape::AttachLandTile(CustomRandomHDS& landTile, int32_t aX, int32_t aZ,
                                       nesoria::TerrainRenderer* renderer,
                                       const TileGridSettings& grid) {
  landTile.SetLandTileInfo({aX, aZ, hdsPreparing});
  landTile.SetCyclic(false);
  landTile.SetTerrainRenderer(renderer);
  landTile.SetSeed(LandTileSeed(grid, aX, aZ));
  landTile.SetName(LandTileName(aX, aZ));
  if (grid.ambientLight) landTile.SetAmbientLight(*grid.ambientLight);
}

void TiledRndLandscape::ComputeLandTile(int32_t aX, int32_t aZ,
                                        std::unique_ptr<CustomRandomHDS> newLandTile) {
  CustomRandomHDS& tile = *newLandTile;
  landTileComputing_ = true;
  // Covers an exception from the event: the guard runs before the parameter frees the tile, so
  // computedLandTile_ never points at a dead one.
  const ScopeExit done([this] {
    computedLandTile_ = nullptr;
    landTileComputing_ = false;
  });
  AttachLandTile(tile, aX, aZ);
  computedLandTile_ = &tile;
  if (onCreateLandTile_) onCreateLandTile_(aX, aZ, tile.Seed(), tile);
  // StartPreparingData serves only tiles marked hdsReady, so the state changes once the event has
  // finished shaping the land.
  LandTileRecord info = tile.LandTileInfo();
  info.State = hdsReady;
  tile.SetLandTileInfo(info);
  // The renderer asks for this area again at the next frame and gets the new land.
  MarkDirty(CustomRandomHDS::LandTileArea(aX, aZ, grid_.tileSize));
  // Cleared here already, ahead of the guard, because the message pump below can run handlers,
  // which must find no tile in the making; DiscardLandTiles asserts that.
  computedLandTile_ = nullptr;
  landTileComputing_ = false;
  landTiles_.push_back(std::move(newLandTile));
  ProcessMessagesNow();
}

void TiledRndLandscape::MakeLandTileHere(int32_t aX, int32_t aZ) {
  const LandTileRecipe recipe = MakeLandTileRecipe();
  if (!recipe) throw std::logic_error("TiledRndLandscape: this landscape has no land tile recipe");
  LandTileProduct made;
  {
    landTileComputing_ = true;
    // Publishes the product while the recipe fills it, so ComputedLandTile can show the tile in
    // progress. The block ends the publication before the tile is moved away.
    madeHere_ = &made;
    const ScopeExit done([this] {
      madeHere_ = nullptr;
      landTileComputing_ = false;
    });
    recipe(aX, aZ, LandTileSeed(aX, aZ), made);
  }
  if (!made.tile)
    throw std::logic_error("Land tile " + LandTileName(aX, aZ) + ": the recipe made no tile");
  std::vector<std::unique_ptr<LibMaterial>> materials =
      LandTileMaterials(*made.tile, std::move(made.texture));
  // Preparation comes before joining, so the renderer's library receives only materials the
  // handler has already seen.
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
  // With a library, only emptied pointers are left here; without one, this frees the materials.
  materials.clear();
  tile->SetOwner(this);
  tile->SetTerrainRenderer(terrainRenderer_);
  tile->FitRenderer();
  LandTileRecord info = tile->LandTileInfo();
  info.State = hdsReady;
  tile->SetLandTileInfo(info);
  // Moving the unique_ptr leaves the tile where it is, so this reference stays good for the
  // callback below.
  CustomRandomHDS& held = *tile;
  landTiles_.push_back(std::move(tile));
  // The worker schedule compares this count with the one it settled at, so each adoption makes its
  // next Update look for missing tiles again.
  ++landTilesAdopted_;
  // The renderer asks for this area again and gets the new land, textures ready.
  MarkDirty(CustomRandomHDS::LandTileArea(x, z, grid_.tileSize));
  if (onLandTileAdopted_) onLandTileAdopted_(held);
}

void TiledRndLandscape::Initialize(double ax, double az) {
  // No match for the camera's tile is expected here, so the next Update takes the camera as moved
  // and checks for far tiles again.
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
  // With the radius plus one, no tile of the new disc is dropped only to be made again: disc
  // offsets are all nearer than that. For a keep of 3, offset (2, 2) at 2.83 stays and (3, 1) at
  // 3.16 goes.
  const int32_t keep = schedule_->KeepRadius();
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
  // The list is whole again before any tile is freed, and the kept tiles stay in order of
  // creation.
  landTiles_ = std::move(kept);
  dropped.clear();
  // Runs before the ring is made, so orders out of reach do not compete with the new ones. On
  // workers it also drops a tile half adopted.
  schedule_->ForgetBeyond(cx, cz, keep);
  MakeRing(cx, cz, false);
}

void TiledRndLandscape::DiscardLandTiles() {
  NESORIA_ASSERT(!landTileComputing_);
  // On workers this starts a new batch, so a tile still being made under the old settings is
  // refused when it arrives.
  AbandonOrders();
  std::vector<std::unique_ptr<CustomRandomHDS>> dropped = std::move(landTiles_);
  landTiles_.clear();
  while (!dropped.empty())
    dropped.pop_back();
  oldCamX_ = oldCamZ_ = -99999;
}

void TiledRndLandscape::ScaleCameraToGround() {
  // Each call multiplies again, so a ring does this once, after its centre tile exists. Height is
  // untouched: at scale 2 in x and z, (100, 50, 40) becomes (200, 50, 80).
  const Coordinates3f scale = terrainRenderer_->Scale();
  const Vector3d p = camera_->FramePosition();
  camera_->SetFramePosition({p.x * scale.x, p.y, p.z * scale.z});
}

void TiledRndLandscape::Update() { schedule_->Update(); }

float TiledRndLandscape::InterpolatedHeight(double x, double y, int32_t tileSize) {
  const int32_t t = terrainRenderer_ ? terrainRenderer_->TileSize() : 0;
  // A tile of t cells has t + 1 samples a side, hence the size test. The negated comparison also
  // sends NaN coordinates to the base.
  if (t <= 0 || tileSize != t + 1 ||
      !(std::fabs(x) < double(cCoordinateLimit) && std::fabs(y) < double(cCoordinateLimit)))
    return HeightDataSource::InterpolatedHeight(x, y, tileSize);
  // The tile of the renderer's own grid, with the renderer's keys: usually the one it holds.
  const int32_t xLeft = SaturatingFloor(x / t) * t;
  const int32_t yTop = SaturatingFloor(y / t) * t;
  HeightData* tile = GetData(xLeft, yTop, tileSize, hdtSmallInt);
  // Without land there are no samples to interpolate.
  if (tile->DataState() == hdsNone) return DefaultHeight();
  // The tile takes coordinates relative to its corner: with t = 16, x = -5 gives a left edge of
  // -16 and a local x of 11.
  return tile->InterpolatedHeight(float(x - xLeft), float(y - yTop));
}

void TiledRndLandscape::StartPreparingData(HeightData* heightData) {
  heightData->SetDataState(hdsPreparing);
  const int64_t t = terrainRenderer_ ? terrainRenderer_->TileSize() : 0;
  // Only corners on multiples of the renderer's tile size are served: with t = 16, -32 passes and
  // 8 does not. The test for t comes first and keeps the remainder from dividing by zero.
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
  // Missing or unfinished land answers hdsNone for now; the area is marked dirty when the tile is
  // ready, which brings the request back.
  if (tile && tile->LandTileInfo().State == hdsReady)
    tile->StartPreparingData(heightData);
  else
    heightData->SetDataState(hdsNone);
}

// ---------------------------------------------------------------------------------------
// Land tiles made off the frame

void TiledRndLandscape::SetWorkerThreads(int32_t threads) {
  // Tested before anything changes, so a refusal leaves the present schedule and its orders as
  // they were.
  if (threads > 0 && !MakeLandTileRecipe())
    throw std::logic_error("TiledRndLandscape: this landscape cannot make land tiles on workers");
  if (threads == WorkerThreads()) return;
  AbandonOrders();
  // The old schedule's workers stop before the new one starts.
  schedule_.reset();
  if (threads > 0)
    schedule_ = std::make_unique<WorkerTileSchedule>(*this, threads);
  else
    schedule_ = std::make_unique<SynchronousTileSchedule>(*this);
}

TiledRndLandscape::AdoptionClock::result_type TiledRndLandscape::AdoptionNow() const {
  return adoptionClock_ ? adoptionClock_() : std::chrono::steady_clock::now();
}

void TiledRndLandscape::OrderLandTile(int32_t x, int32_t z, double priority) {
  // The cast gives null while the synchronous schedule is in place, which has no orders to take.
  auto* workers = dynamic_cast<WorkerTileSchedule*>(schedule_.get());
  if (!workers) throw std::logic_error("TiledRndLandscape::OrderLandTile: no workers");
  workers->Order(x, z, priority);
}

}  // namespace nesoria
