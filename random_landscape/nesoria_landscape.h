// The program's endless archipelago: a tiled landscape whose land tiles are fractal
// islands. Each tile's shape is drawn from its seed (fractal seed, amplitude, roughness,
// island primer), then it is eroded, lit and textured. Default tiles stay open sea. The
// class also holds the sea surface's settings and draws the sea after the terrain.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math/vector_types.h"
#include "random_landscape/fractal_hds.h"
#include "random_landscape/tiled_landscape.h"

namespace nesoria {

struct RenderContextInfo;

class NesoriaLandscape : public TiledRndLandscape {
public:
  explicit NesoriaLandscape(Component* owner = nullptr);
  ~NesoriaLandscape() override;

  int32_t AmplitudeMax() const { return islands_.amplitudeMax; }
  void SetAmplitudeMax(int32_t v) { islands_.amplitudeMax = v; }
  int32_t AmplitudeMin() const { return islands_.amplitudeMin; }
  void SetAmplitudeMin(int32_t v) { islands_.amplitudeMin = v; }
  int32_t Depth() const { return islands_.depth; }
  // Land tiles become 2^value units on a side.
  void SetDepth(int32_t value);
  float IslandDensity() const { return LandTileDensity(); }
  void SetIslandDensity(float v) { SetLandTileDensity(v); }
  float RoughnessMax() const { return islands_.roughnessMax; }
  void SetRoughnessMax(float v) { islands_.roughnessMax = v; }
  float RoughnessMin() const { return islands_.roughnessMin; }
  void SetRoughnessMin(float v) { islands_.roughnessMin = v; }
  // The islands' limits at once; the land tile size follows the depth, as with SetDepth.
  const IslandSettings& IslandGroup() const { return islands_; }
  void SetIslandGroup(const IslandSettings& v);
  bool SeaDynamic() const { return seaDynamic_; }
  // Chooses the animated (true) or static sea and installs it on the renderer, if any.
  void SetSeaDynamic(bool value);
  const std::string& SeaMaterialName() const { return seaMaterialName_; }
  void SetSeaMaterialName(const std::string& v) { seaMaterialName_ = v; }
  float WaveAmplitude() const { return waveAmplitude_; }
  void SetWaveAmplitude(float v) { waveAmplitude_ = v; }
  // Internal height units: the lowest the sea's surface reaches, the troughs of its waves
  // when it is animated.
  float SeaLowestPoint() const;
  float WaveSpeed() const { return waveSpeed_; }
  void SetWaveSpeed(float v) { waveSpeed_ = v; }
  // The milliseconds the sea moves by: by default the tick count (the animated sea counted
  // from the module's start). A film sets its own, so that each frame shows the sea at the
  // frame's own time, whatever the machine's speed; an empty function restores the default.
  void SetSeaClock(std::function<uint32_t()> milliseconds) { seaClock_ = std::move(milliseconds); }
  // World units from the camera between which the sea turns opaque (SeaOpaqueFar): with the
  // horizon, where the far field's sea takes over. Both 0 (the default): never.
  void SetSeaOpaqueBetween(float from, float to) {
    seaOpaqueFrom_ = from;
    seaOpaqueTo_ = to;
  }
  // The sea's texture coordinates now above sample (x, y) of the land, without the ripple
  // (SeaTexCoordsAt): where the far sea continues the near one, at the same moment.
  TexPoint SeaTexCoordsNow(double x, double y) const;

  // Becomes the renderer's height data source and installs the sea drawing on it.
  void SetTerrainRenderer(nesoria::TerrainRenderer* value) override;

  // Generates land tile (aX, aZ) from `aSeed` with the settings of the moment (MakeLandTile).
  // `aLandscape` must be a FractalHDS.
  void fOnCreateLandTile(int32_t aX, int32_t aZ, int32_t aSeed, CustomRandomHDS& aLandscape) const;
  // Every setting land tiles are made from, the islands' limits included.
  LandTileSettings TileSettings() const override;
  // Makes `tile` (attached already) an island from `aSeed` and `settings`, in its fixed order
  // of draws and steps: PrimeLandTile, BuildHeightField, ErodeLandTile, LightLandTile,
  // BuildTexture, and the normal and light maps released. The one way every island is made,
  // on a worker or on this thread.
  static void MakeLandTile(FractalHDS& tile, int32_t aSeed, const LandTileSettings& settings);
  // The steps, for tools and benchmarks that look at them one by one. PrimeLandTile draws
  // the tile's fractal seed, amplitude and roughness from `aSeed`, gives it the settings
  // (ApplyTileSettings) and primes an island; it leaves the generator after the primer's draw.
  void PrimeLandTile(FractalHDS& tile, int32_t aSeed) const {
    PrimeLandTile(tile, aSeed, TileSettings());
  }
  static void PrimeLandTile(FractalHDS& tile, int32_t aSeed, const LandTileSettings& settings);
  // The erosion steps whose switches are on (rain, life, sea), then sea levelling.
  static void ErodeLandTile(CustomRandomHDS& tile);
  // Normals, then the light map (lighting on) or a uniform one.
  static void LightLandTile(CustomRandomHDS& tile);
  // The two sea drawings, installed as the renderer's height-data post-render event.
  void fPostRenderSeaStatic(RenderContextInfo& rci, const std::vector<HeightData*>& heightDatas);
  void fPostRenderSeaDynamic(RenderContextInfo& rci, const std::vector<HeightData*>& heightDatas);
  // The time the sea is drawn at now: StaticSeaTime or DynamicSeaTime of its clock.
  float SeaTime() const;

protected:
  // Makes the tile by the recipe here and adopts it at once (MakeLandTileHere), as the
  // workers make theirs; OnCreateLandTile plays no part in it.
  void CreateAndComputeLandTile(int32_t aX, int32_t aZ) override;
  // Makes tiles exactly as fOnCreateLandTile does here (MakeLandTile), from a copy of the
  // settings of the moment: the painter is shared with this landscape, and must read nothing
  // that changes.
  LandTileRecipe MakeLandTileRecipe() const override;

private:
  IslandSettings islands_;
  bool seaDynamic_ = false;
  std::function<uint32_t()> seaClock_;
  std::string seaMaterialName_;
  float waveAmplitude_ = 2.0f;
  float waveSpeed_ = 20.0f;
  float seaOpaqueFrom_ = 0, seaOpaqueTo_ = 0;
};

}  // namespace nesoria
