// An endless landscape made of land tiles: a grid of square height-map landscapes, each
// generated on demand from a seed that depends only on its grid position. It keeps the
// camera's tile and a disc of tiles around it, adds at most one missing tile per Update,
// drops far tiles, and serves the renderer's height data requests from the land tile under
// each one. A seeded density test marks some grid positions as default tiles that never get
// a land tile. Subclasses create the tile objects and shape them (OnCreateLandTile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "random_landscape/base_random_hds.h"
#include "random_landscape/custom_random_hds.h"

namespace nesoria {

class Camera;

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
  // Frees the land tiles first (each marks its area dirty here), then the source.
  ~TiledRndLandscape() override;

  // Becomes the renderer's height data source; the terrain-bounds event is left alone. The
  // renderer is watched: one destroyed first is forgotten.
  void SetTerrainRenderer(nesoria::TerrainRenderer* value) override;
  // Cyclic: tile indices and coordinates unconstrained, no terrain bounds. Bounded: clamped
  // to the extent, and the renderer gets GetTerrainBounds.
  void SetCyclic(bool value) override;

  nesoria::Camera* Camera() const { return camera_; }
  void SetCamera(nesoria::Camera* camera) { camera_ = camera; }
  int32_t ExtentX() const { return extentX_; }
  void SetExtentX(int32_t v) {
    extentX_ = v;
    extentXhalf_ = v / 2;
  }
  int32_t ExtentZ() const { return extentZ_; }
  void SetExtentZ(int32_t v) {
    extentZ_ = v;
    extentZhalf_ = v / 2;
  }
  int32_t GenerationRadius() const { return generationRadius_; }
  // Stores the radius and computes the disc of offsets in generation order.
  void SetGenerationRadius(int32_t value);
  const std::vector<RelativeCoordinate>& GenerationOffsets() const { return genRadius_; }
  int32_t LandTileCapacity() const { return landTileCapacity_; }
  void SetLandTileCapacity(int32_t v) { landTileCapacity_ = v; }
  float LandTileDensity() const { return landTileDensity_; }
  void SetLandTileDensity(float v) { landTileDensity_ = v; }
  // Stores the seed and reseeds this thread's random generator with it. The tile seeds do not
  // depend on it.
  void SetSeed(int32_t value);
  // The world: 0 is the archipelago whose tile seeds are x + z * ExtentX; any other value is
  // a world of its own (random_landscape/world_tile_seed.h). Land tiles already held keep the
  // world they were made in: change it with none held.
  int32_t WorldSeed() const { return worldSeed_; }
  void SetWorldSeed(int32_t value) { worldSeed_ = value; }
  int32_t LandTileSize() const { return landTileSize_; }
  void SetSize(int32_t aSize) { landTileSize_ = aSize; }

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
  bool MapUpdating() const { return mapUpdating_; }
  bool LandTileComputing() const { return landTileComputing_; }

  // World 0: x + z * ExtentX + base seed, wrapping in 32 bits. Any other world:
  // WorldTileSeed(world, x, z).
  int32_t LandTileSeed(int32_t x, int32_t z) const;
  // The land tile under the camera (frame position (X, Y, Z) lies above terrain (-X, Z)).
  void CameraPosition(int32_t& tileX, int32_t& tileZ) const;
  // The land tile holding terrain point (x, z): floor(x / S), floor(z / S), constrained.
  void FindLandTile(float x, float z, int32_t& tileX, int32_t& tileZ) const;
  // (0, ExtentZ * S, ExtentX * S, 0).
  void GetTerrainBounds(float& l, float& t, float& r, float& b) const;

  // Landscape-wide settings copied onto a new land tile.
  void ApplyLighting(CustomRandomHDS& landTile) const;
  void ApplyTexture(CustomRandomHDS& landTile) const;
  void ApplyTopography(CustomRandomHDS& landTile) const;

  // The component name of land tile (x, z), the prefix of its materials: "Land_p3n12_".
  static std::string LandTileName(int32_t x, int32_t z);
  // Makes `landTile` the land tile at (aX, aZ), about to be generated: its record (state
  // hdsPreparing), bounded constraints, the renderer, its seed and its name.
  void AttachLandTile(CustomRandomHDS& landTile, int32_t aX, int32_t aZ) const;
  // Generates `newLandTile` (already created by a subclass, owned here afterwards) as the
  // land tile at (aX, aZ) and adds it to the tiles held.
  virtual void ComputeLandTile(int32_t aX, int32_t aZ,
                               std::unique_ptr<CustomRandomHDS> newLandTile);
  // Places the camera at frame (ax, ?, az), generates its land tile and the disc around it.
  // The camera's own tile is made without the density test. Before each tile of the disc it
  // asks OnStopInitialize, and stops when that says so; the tiles left out are made by later
  // Updates, as if the camera had moved there. Tiles already held are not made again.
  virtual void Initialize(float ax, float az);
  // Moves the camera to frame (ax, ?, az) and makes the ring there as Initialize does, but
  // keeps the land tiles still within reach of the new camera tile (GenerationRadius + 1,
  // the tiles Update keeps), frees the others first, and makes only the missing ones, so no
  // grid position ever holds two. Default tiles, the camera's own included, stay open sea.
  // OnStopInitialize is asked before every tile.
  virtual void Relocate(float ax, float az);
  // Frees every land tile; each takes its materials with it and marks its area dirty.
  // Not while a land tile is being made (AssertionFailure).
  void DiscardLandTiles();
  // The ring that Initialize or Relocate is making; {0, 0} outside one.
  const RingProgress& Ring() const { return ring_; }
  // Generates at most one missing land tile near the camera, dropping a far one first when
  // the capacity is reached. Called by the frame loop.
  void Update();

  // Serves a renderer tile from the land tile under it; hdsNone off the tile grid, on
  // default tiles, and where no finished land tile exists.
  void StartPreparingData(HeightData* heightData) override;

  // The land tiles held, in order of creation.
  const std::vector<std::unique_ptr<CustomRandomHDS>>& LandTiles() const { return landTiles_; }
  // The tile being generated, or nullptr.
  CustomRandomHDS* ComputedLandTile() const { return computedLandTile_; }

protected:
  // Creates the object of a new land tile at (aX, aZ) and hands it to ComputeLandTile.
  // The base has no kind of tile of its own: subclasses override it.
  virtual void CreateAndComputeLandTile(int32_t aX, int32_t aZ) = 0;

  bool DefaultIsDefaultTile(int32_t x, int32_t z) const;
  void DefaultOnCreateDefaultTile(HeightData* heightData);
  CustomRandomHDS* FindLandTileAt(int32_t x, int32_t z) const;
  void ConstrainTileIndex(int32_t& x, int32_t& z) const;
  // Makes the land tiles of the disc around (cx, cz) that are neither default tiles nor held,
  // the centre first. `startingTile`: the centre is made even on a default tile, and the
  // camera is scaled by the renderer's ground scale after it (Initialize).
  void MakeRing(int32_t cx, int32_t cz, bool startingTile);

  bool landTileComputing_ = false;
  int32_t extentX_ = 10000;
  int32_t extentZ_ = 10000;
  int32_t extentXhalf_ = 0;
  int32_t extentZhalf_ = 0;
  int32_t landTileSize_ = 0;
  nesoria::Camera* camera_ = nullptr;
  OnCreateLandTileEvent onCreateLandTile_;
  StartPreparingDataEvent onCreateDefaultTile_;
  IsDefaultTileEvent isDefaultTile_;
  StopQueryEvent onStopInitialize_;
  int32_t baseSeed_ = 0;
  int32_t worldSeed_ = 0;
  RingProgress ring_;
  CustomRandomHDS* computedLandTile_ = nullptr;
  int32_t landTileCapacity_ = 0;
  int32_t generationRadius_ = 0;
  float landTileDensity_ = 1.0f;
  std::vector<RelativeCoordinate> genRadius_;
  int32_t oldCamX_ = -99999;
  int32_t oldCamZ_ = -99999;
  bool mapUpdating_ = false;
  std::vector<std::unique_ptr<CustomRandomHDS>> landTiles_;
};

}  // namespace nesoria
