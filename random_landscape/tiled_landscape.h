// An endless landscape made of land tiles: a grid of square height-map landscapes, each
// generated on demand from a seed that depends only on its grid position. It keeps the
// camera's tile and a disc of tiles around it, adds at most one missing tile per Update,
// drops far tiles, and serves the renderer's height data requests from the land tile under
// each one. A seeded density test marks some grid positions as default tiles that never get
// a land tile. Subclasses create the tile objects and shape them (OnCreateLandTile), or give
// a recipe (MakeLandTileRecipe): then every tile is made by the tile job (land_tile_job.h)
// and its bitmaps become materials where it is adopted.
//
// Given worker threads (SetWorkerThreads), land tiles are made off the frame instead: Update
// orders the missing tiles within Reach, the tile under the camera first and the ones ahead
// of the flight before those behind, cancels orders that leave reach, and AdoptLandTile
// brings in one finished tile at a time within a time budget. Rings (Initialize, Relocate)
// are made by the workers too, while the calling thread adopts and yields. Without workers a
// recipe's tiles are made on this thread, one per Update, and adopted at once. The two ways
// are the two tile schedules (tile_schedule.h) that the landscape hands its methods to.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "random_landscape/base_random_hds.h"
#include "random_landscape/custom_random_hds.h"
#include "random_landscape/land_tile_workers.h"
#include "random_landscape/tile_schedule.h"

namespace nesoria {

class Camera;
class LibMaterial;

// An offset in land tiles.
struct RelativeCoordinate {
  int32_t dx = 0;
  int32_t dz = 0;
  bool operator==(const RelativeCoordinate&) const = default;
};

using LandTile = CustomRandomHDS;
// Shapes a new land tile in place from its seed.
using OnCreateLandTileEvent =
    std::function<void(int32_t x, int32_t z, int32_t seed, CustomRandomHDS& landscape)>;
// True for a grid position that has no land tile.
using IsDefaultTileEvent = std::function<bool(int32_t x, int32_t z)>;
// Asked between the land tiles of a ring (Initialize, Relocate): true ends it before the next one.
using StopQueryEvent = std::function<bool()>;

// How far the ring being made has got: land tiles made and land tiles it makes in all.
struct RingProgress {
  int32_t done = 0;
  int32_t toMake = 0;
  bool operator==(const RingProgress&) const = default;
};

class TiledRndLandscape : public BaseRandomHDS {
public:
  explicit TiledRndLandscape(Component* owner = nullptr);
  // Stops the schedule's workers, frees the land tiles (each marks its area dirty here), then
  // the source.
  ~TiledRndLandscape() override;

  // Becomes the renderer's height data source; the terrain-bounds event is left alone. The
  // renderer is watched: one destroyed first is forgotten.
  void SetTerrainRenderer(nesoria::TerrainRenderer* value) override;
  // Cyclic: tile indices and coordinates unconstrained, no terrain bounds. Bounded: clamped
  // to the extent, and the renderer gets GetTerrainBounds.
  void SetCyclic(bool value) override;

  nesoria::Camera* Camera() const { return camera_; }
  // The camera the rings are made around; the terrain renderer then keeps its render origin
  // (TerrainRenderer::SetOriginCamera) when the two share a parent.
  void SetCamera(nesoria::Camera* camera);
  int32_t ExtentX() const { return grid_.extentX; }
  void SetExtentX(int32_t v) { grid_.extentX = v; }
  int32_t ExtentZ() const { return grid_.extentZ; }
  void SetExtentZ(int32_t v) { grid_.extentZ = v; }
  int32_t GenerationRadius() const { return generationRadius_; }
  // Stores the radius and computes the disc of offsets in generation order.
  void SetGenerationRadius(int32_t value);
  const std::vector<RelativeCoordinate>& GenerationOffsets() const { return genRadius_; }
  int32_t LandTileCapacity() const { return landTileCapacity_; }
  void SetLandTileCapacity(int32_t v) { landTileCapacity_ = v; }
  float LandTileDensity() const { return grid_.density; }
  void SetLandTileDensity(float v) { grid_.density = v; }
  // Stores the seed and reseeds this thread's random generator with it. The tile seeds do not
  // depend on it.
  void SetSeed(int32_t value);
  // The world: 0 is the archipelago whose tile seeds are x + z * ExtentX; any other value is
  // a world of its own (random_landscape/world_tile_seed.h). Land tiles already held keep the
  // world they were made in: change it with none held.
  int32_t WorldSeed() const { return grid_.worldSeed; }
  void SetWorldSeed(int32_t value) { grid_.worldSeed = value; }
  int32_t LandTileSize() const { return grid_.tileSize; }
  void SetSize(int32_t aSize) { grid_.tileSize = aSize; }
  // The grid's settings at once (landscape_settings.h).
  const TileGridSettings& GridGroup() const { return grid_; }
  void SetGridGroup(const TileGridSettings& v) { grid_ = v; }

  const OnCreateLandTileEvent& OnCreateLandTile() const { return onCreateLandTile_; }
  void SetOnCreateLandTile(OnCreateLandTileEvent e) { onCreateLandTile_ = std::move(e); }
  const StartPreparingDataEvent& OnCreateDefaultTile() const { return onCreateDefaultTile_; }
  void SetOnCreateDefaultTile(StartPreparingDataEvent e) { onCreateDefaultTile_ = std::move(e); }
  const IsDefaultTileEvent& IsDefaultTile() const { return isDefaultTile_; }
  void SetIsDefaultTile(IsDefaultTileEvent e) { isDefaultTile_ = std::move(e); }
  // Lets a program that is closing cut the first ring short (see Initialize).
  const StopQueryEvent& OnStopInitialize() const { return onStopInitialize_; }
  void SetOnStopInitialize(StopQueryEvent e) { onStopInitialize_ = std::move(e); }

  // The generating tile's task and progress, or "Idle" and 0.
  std::string Task() const override;
  int32_t TaskProgress() const override;
  // For a status line that looks now and then: with workers, what they have been busy with
  // since the previous call (LandTileWorkers::TakeRecentTask); on this thread, Task and
  // TaskProgress now (the line is then updated from inside the tile's generation).
  GeneratorTask TakeRecentTask() { return schedule_->TakeRecentTask(); }
  bool MapUpdating() const { return mapUpdating_; }
  // A land tile is being made: here (ComputeLandTile), or by the workers (until adopted).
  bool LandTileComputing() const { return landTileComputing_ || schedule_->Busy(); }

  // The ambient light land tiles are painted with; unset (the default), each keeps the one it
  // was created with.
  const std::optional<float>& LandTileAmbientLight() const { return grid_.ambientLight; }
  void SetLandTileAmbientLight(std::optional<float> v) { grid_.ambientLight = v; }

  // World 0: x + z * ExtentX + base seed, wrapping in 32 bits. Any other world:
  // WorldTileSeed(world, x, z).
  int32_t LandTileSeed(int32_t x, int32_t z) const { return LandTileSeed(grid_, x, z); }
  static int32_t LandTileSeed(const TileGridSettings& grid, int32_t x, int32_t z);
  // The land tile under the camera (frame position (X, Y, Z) lies above terrain (-X, Z)).
  void CameraPosition(int32_t& tileX, int32_t& tileZ) const;
  // The land tile holding terrain point (x, z): floor(x / S), floor(z / S), constrained.
  void FindLandTile(double x, double z, int32_t& tileX, int32_t& tileZ) const;
  // (0, ExtentZ * S, ExtentX * S, 0).
  void GetTerrainBounds(float& l, float& t, float& r, float& b) const;

  // Every setting a land tile is made from, as it is now: what a tile job takes. The base
  // leaves the islands' limits at their defaults; the archipelago gives its own.
  virtual LandTileSettings TileSettings() const;
  // Gives a new land tile the groups it takes from its landscape whole: erosion, sea, lighting
  // and texture, through the group setters (the light direction at unit length, an empty
  // painter the tile's built-in one). The tile's ambient light is left to AttachLandTile.
  static void ApplyTileSettings(const LandTileSettings& settings, CustomRandomHDS& landTile);

  // The component name of land tile (x, z), the prefix of its materials: "Land_p3n12_".
  static std::string LandTileName(int32_t x, int32_t z);
  // Makes `landTile` the land tile at (aX, aZ), about to be generated: its record (state
  // hdsPreparing), bounded constraints, the renderer (this landscape's, or `renderer`), its
  // seed, its name and the land tile ambient light, when one is set.
  void AttachLandTile(CustomRandomHDS& landTile, int32_t aX, int32_t aZ) const;
  void AttachLandTile(CustomRandomHDS& landTile, int32_t aX, int32_t aZ,
                      nesoria::TerrainRenderer* renderer) const {
    AttachLandTile(landTile, aX, aZ, renderer, grid_);
  }
  // The same on the grid of `grid` (a tile job's settings).
  static void AttachLandTile(CustomRandomHDS& landTile, int32_t aX, int32_t aZ,
                             nesoria::TerrainRenderer* renderer, const TileGridSettings& grid);
  // Generates `newLandTile` (already created by a subclass, owned here afterwards) as the
  // land tile at (aX, aZ) through OnCreateLandTile, against this landscape's renderer, and
  // adds it to the tiles held: the way of a landscape without a recipe.
  virtual void ComputeLandTile(int32_t aX, int32_t aZ,
                               std::unique_ptr<CustomRandomHDS> newLandTile);
  // Places the camera at frame (ax, ?, az), generates its land tile and the disc around it.
  // The camera's own tile is made without the density test. Before each tile of the disc it
  // asks OnStopInitialize, and stops when that says so; the tiles left out are made by later
  // Updates, as if the camera had moved there. Tiles already held are not made again.
  virtual void Initialize(double ax, double az);
  // Moves the camera to frame (ax, ?, az) and makes the ring there as Initialize does, but
  // keeps the land tiles still within reach of the new camera tile (GenerationRadius + 1,
  // the tiles Update keeps), frees the others first, and makes only the missing ones, so no
  // grid position ever holds two. Default tiles, the camera's own included, stay open sea.
  // OnStopInitialize is asked before every tile.
  virtual void Relocate(double ax, double az);
  // Frees every land tile; each takes its materials with it and marks its area dirty.
  // Not while a land tile is being made (AssertionFailure).
  void DiscardLandTiles();
  // The ring that Initialize or Relocate is making; {0, 0} outside one.
  const RingProgress& Ring() const { return ring_; }
  // Generates at most one missing land tile near the camera, dropping a far one first when
  // the capacity is reached. Called by the frame loop.
  void Update();

  // How land tiles are made now, for workers of another kind (the far field's).
  LandTileRecipe CurrentRecipe() const { return MakeLandTileRecipe(); }

  // --- Land tiles made off the frame ---
  // Makes land tiles on `threads` worker threads from now on; 0 (the default) makes them on
  // this thread, one per Update. A change cancels every order outstanding. Needs a subclass
  // with a recipe (MakeLandTileRecipe) for threads above 0 (std::logic_error otherwise).
  void SetWorkerThreads(int32_t threads);
  int32_t WorkerThreads() const { return schedule_->Threads(); }
  bool Asynchronous() const { return schedule_->Threads() > 0; }
  LandTileWorkers* Workers() const { return schedule_->Workers(); }
  // How far (land tiles) the workers make tiles around the flying camera; never below
  // GenerationRadius. Held tiles beyond Reach + 1 are dropped and orders beyond it cancelled.
  int32_t Reach() const { return std::max(reach_, generationRadius_); }
  void SetReach(int32_t value) {
    reach_ = value;
    schedule_->Unsettle();
  }
  // Where AdoptLandTile reads the time (tests give a fake clock); steady_clock by default.
  using AdoptionClock = std::function<std::chrono::steady_clock::time_point()>;
  void SetAdoptionClock(AdoptionClock clock) { adoptionClock_ = std::move(clock); }
  // Told of every texture material of a tile being adopted (made from its bitmaps), one step
  // each, before the tile and its materials join the renderer's library together: the
  // program uploads the textures there, outside the frame's drawing.
  void SetOnPrepareMaterial(std::function<void(LibMaterial&)> e) {
    onPrepareMaterial_ = std::move(e);
  }
  // Told when an adopted land tile has joined the tiles held.
  void SetOnLandTileAdopted(std::function<void(CustomRandomHDS&)> e) {
    onLandTileAdopted_ = std::move(e);
  }
  // Brings in at most one finished land tile: its bitmaps become materials, which are prepared
  // first (one step each), then they join the renderer's library with the tile, which from
  // then on serves the renderer; its area is marked dirty. Finished
  // tiles no longer wanted (another batch, out of reach, held already) are thrown away on the
  // way. Stops once `budget` has passed since the call began, after at least one step, and the
  // next call goes on with the same tile. True when a tile joined the tiles held. A tile whose
  // making failed is thrown here (std::runtime_error naming it and the cause).
  bool AdoptLandTile(std::chrono::nanoseconds budget) { return schedule_->Adopt(budget); }
  // Land tiles adopted since construction.
  int64_t LandTilesAdopted() const { return landTilesAdopted_; }
  // A tile is being adopted (some of its materials are in, the tile not yet).
  bool Adopting() const { return schedule_->Adopting(); }

  // Height at a terrain point for the renderer: where no clean tile of the renderer's grid
  // covers it, the grid tile holding it is asked for (the base would ask for one off the grid,
  // which the landscape does not serve), so the height is the land's wherever there is land.
  float InterpolatedHeight(double x, double y, int32_t tileSize) override;

  // Serves a renderer tile from the land tile under it; hdsNone off the tile grid, on
  // default tiles, and where no finished land tile exists.
  void StartPreparingData(HeightData* heightData) override;

  // The land tiles held, in order of creation.
  const std::vector<std::unique_ptr<CustomRandomHDS>>& LandTiles() const { return landTiles_; }
  // The tile being generated on this thread, or nullptr.
  CustomRandomHDS* ComputedLandTile() const {
    if (computedLandTile_) return computedLandTile_;
    return madeHere_ ? madeHere_->tile.get() : nullptr;
  }

protected:
  // How workers make this landscape's land tiles: a recipe over a snapshot of the settings as
  // they are now. The base has none.
  virtual LandTileRecipe MakeLandTileRecipe() const { return {}; }

  // Creates the object of a new land tile at (aX, aZ) and hands it to ComputeLandTile, or
  // makes it by the recipe (MakeLandTileHere). The base has no kind of tile of its own:
  // subclasses override it.
  virtual void CreateAndComputeLandTile(int32_t aX, int32_t aZ) = 0;
  // The synchronous schedule's way with a recipe: makes land tile (aX, aZ) by the current
  // recipe on this thread, exactly as a worker makes it, and adopts it at once. Needs a recipe
  // (std::logic_error otherwise).
  void MakeLandTileHere(int32_t aX, int32_t aZ);

  bool DefaultIsDefaultTile(int32_t x, int32_t z) const;
  void DefaultOnCreateDefaultTile(HeightData* heightData);
  CustomRandomHDS* FindLandTileAt(int32_t x, int32_t z) const;
  void ConstrainTileIndex(int32_t& x, int32_t& z) const;
  void LinkOrigin();
  // Makes the land tiles of the disc around (cx, cz) that are neither default tiles nor held,
  // the centre first, by the schedule. `startingTile`: the centre is made even on a default
  // tile, and the camera is scaled by the renderer's ground scale after it (Initialize).
  void MakeRing(int32_t cx, int32_t cz, bool startingTile) {
    schedule_->MakeRing(cx, cz, startingTile);
  }
  // Orders (x, z) from the workers, with the current recipe. Needs workers (std::logic_error
  // otherwise).
  void OrderLandTile(int32_t x, int32_t z, double priority);
  // Drops what is being adopted and every order; a new batch begins.
  void AbandonOrders() { schedule_->Abandon(); }
  AdoptionClock::result_type AdoptionNow() const;
  // Adopts a finished tile whose materials (made from its bitmaps) are prepared: they join the
  // renderer's library, the tile joins the tiles held, ready, its area marked dirty.
  void JoinLandTile(std::unique_ptr<CustomRandomHDS> tile, int32_t x, int32_t z,
                    std::vector<std::unique_ptr<LibMaterial>>& materials);
  // The first land tile has just set the renderer's ground scale (1 for 128-unit tiles): the
  // camera's frame position is scaled by it.
  void ScaleCameraToGround();

  bool landTileComputing_ = false;
  TileGridSettings grid_;
  nesoria::Camera* camera_ = nullptr;
  OnCreateLandTileEvent onCreateLandTile_;
  StartPreparingDataEvent onCreateDefaultTile_;
  IsDefaultTileEvent isDefaultTile_;
  StopQueryEvent onStopInitialize_;
  RingProgress ring_;
  CustomRandomHDS* computedLandTile_ = nullptr;
  int32_t landTileCapacity_ = 0;
  int32_t generationRadius_ = 0;
  std::vector<RelativeCoordinate> genRadius_;
  int32_t oldCamX_ = -99999;
  int32_t oldCamZ_ = -99999;
  bool mapUpdating_ = false;
  std::vector<std::unique_ptr<CustomRandomHDS>> landTiles_;

  // Off the frame.
  int32_t reach_ = 0;
  int64_t landTilesAdopted_ = 0;
  AdoptionClock adoptionClock_;
  std::function<void(LibMaterial&)> onPrepareMaterial_;
  std::function<void(CustomRandomHDS&)> onLandTileAdopted_;
  const LandTileProduct* madeHere_ = nullptr;  // the tile MakeLandTileHere is making
  // How tiles are made: here, or on workers (SetWorkerThreads). Last: its threads stop first.
  std::unique_ptr<TileSchedule> schedule_;

  friend class SynchronousTileSchedule;
  friend class WorkerTileSchedule;
};

}  // namespace nesoria
