// The abstract base of every random landscape: a height data source that carries the
// settings all landscapes share (seed, sea, erosion, light, texturing, the land-cover
// painter) and the bookkeeping record of a land tile. Setters only store (and at most
// convert); new values take effect the next time a land tile is generated.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "random_landscape/landscape_settings.h"
#include "random_landscape/landscape_types.h"
#include "terrain/height_data_source.h"

namespace nesoria {

class TerrainRenderer;

// The ambient light of a landscape after construction. Land tiles keep it (a tiled
// landscape does not pass its own on), so it is the ambient light islands are painted with.
inline constexpr float cDefaultAmbientLight = 0.5f;

class BaseRandomHDS : public HeightDataSource {
public:
  // Names the landscape "RandomLandscape<n>" and sets the defaults below. Subclasses call
  // their own SetCyclic(true) first thing in their constructors (a C++ base constructor
  // cannot reach the subclass's override); the stored flag is already true here.
  explicit BaseRandomHDS(Component* owner = nullptr);
  ~BaseRandomHDS() override;

  virtual void SetTerrainRenderer(nesoria::TerrainRenderer* value) = 0;
  virtual void SetCyclic(bool value) = 0;

  // Landscapes prepare tiles on the thread that asks for them: preparing reads the land
  // tiles that Update changes, reseeds the shared random generator, and would otherwise
  // run on the source's thread while the landscape is being destroyed. Values above 0 are
  // refused (std::invalid_argument).
  void SetMaxThreads(int32_t n) override;

  nesoria::TerrainRenderer* TerrainRenderer() const { return terrainRenderer_; }
  bool Cyclic() const { return cyclic_; }

  float AmbientLight() const { return ambientLight_; }
  void SetAmbientLight(float v) { ambientLight_ = v; }
  bool LandCover() const { return texture_.landCover; }
  void SetLandCover(bool v) { texture_.landCover = v; }
  bool Lighting() const { return lighting_.enabled; }
  void SetLighting(bool v) { lighting_.enabled = v; }
  bool LightSmoothing() const { return lighting_.smoothing; }
  void SetLightSmoothing(bool v) { lighting_.smoothing = v; }
  const std::string& MaterialName() const { return texture_.materialName; }
  void SetMaterialName(const std::string& v) { texture_.materialName = v; }
  bool PrimerLandscape() const { return primerLandscape_; }
  void SetPrimerLandscape(bool v) { primerLandscape_ = v; }
  bool Sea() const { return sea_.enabled; }
  void SetSea(bool v) { sea_.enabled = v; }
  // Sea level and transparency in property units; held internally x 128.
  float SeaLevel() const { return sea_.level / VerticalScalingFactor; }
  void SetSeaLevel(float v) { sea_.level = v * VerticalScalingFactor; }
  float SeaTransparency() const { return sea_.transparency / VerticalScalingFactor; }
  void SetSeaTransparency(float v) { sea_.transparency = v * VerticalScalingFactor; }
  // The same, in internal height units, as the generation steps compare them.
  float InternalSeaLevel() const { return sea_.level; }
  void SetInternalSeaLevel(float v) { sea_.level = v; }
  float InternalSeaTransparency() const { return sea_.transparency; }
  void SetInternalSeaTransparency(float v) { sea_.transparency = v; }
  int32_t Seed() const { return seed_; }
  void SetSeed(int32_t v) { seed_ = v; }
  bool Shadows() const { return lighting_.shadows; }
  void SetShadows(bool v) { lighting_.shadows = v; }
  int32_t TextureScale() const { return texture_.scale; }
  void SetTextureScale(int32_t v) { texture_.scale = v; }
  const Vector4f& LightColor() const { return lighting_.color; }
  void SetLightColor(const Vector4f& v) { lighting_.color = v; }
  const Vector4f& LightDirection() const { return lighting_.direction; }
  // Stores the direction scaled to unit length with w = 0; throws std::invalid_argument
  // for a zero-length direction, which has no direction to keep.
  void SetLightDirection(const Vector4f& v);
  const OnDrawTextureEvent& OnDrawTexture() const { return texture_.painter; }
  // An empty painter installs the built-in one (OnDrawTextureDefault) instead.
  void SetOnDrawTexture(OnDrawTextureEvent painter);
  const RainErosion& ErosionByRain() const { return erosion_.rain; }
  void SetErosionByRain(const RainErosion& v) { erosion_.rain = v; }
  const SeaErosion& ErosionBySea() const { return erosion_.sea; }
  void SetErosionBySea(const SeaErosion& v) { erosion_.sea = v; }
  const LifeErosion& ErosionByLife() const { return erosion_.life; }
  void SetErosionByLife(const LifeErosion& v) { erosion_.life = v; }
  const FractionErosion& ErosionByFraction() const { return erosion_.fraction; }
  void SetErosionByFraction(const FractionErosion& v) { erosion_.fraction = v; }
  const StepsInfo& Steps() const { return steps_; }
  void SetSteps(const StepsInfo& v) { steps_ = v; }

  // The same settings a group at a time (landscape_settings.h). Each group setter does what
  // the group's property setters do one by one: SetLightingGroup stores the direction at unit
  // length (and refuses a zero-length one, changing nothing), SetTextureGroup installs the
  // built-in painter for an empty one.
  const LightingSettings& LightingGroup() const { return lighting_; }
  void SetLightingGroup(const LightingSettings& v);
  const TextureSettings& TextureGroup() const { return texture_; }
  void SetTextureGroup(const TextureSettings& v);
  const ErosionSettings& ErosionGroup() const { return erosion_; }
  void SetErosionGroup(const ErosionSettings& v) { erosion_ = v; }
  const SeaLevelSettings& SeaGroup() const { return sea_; }
  void SetSeaGroup(const SeaLevelSettings& v) { sea_ = v; }

  const LandTileRecord& LandTileInfo() const { return landTileInfo_; }
  void SetLandTileInfo(const LandTileRecord& v) { landTileInfo_ = v; }
  // What the landscape is busy with and how far it has got (0..100), for the status line.
  virtual std::string Task() const { return {}; }
  virtual int32_t TaskProgress() const { return taskProgress_; }

  // The built-in painter: blue at or below the sender's sea level, green above it; one
  // random draw per texel.
  Vector4f OnDrawTextureDefault(BaseRandomHDS& sender, int32_t x, int32_t y, double z,
                                const Vector4f& normal);

protected:
  // Stores the renderer and watches it, so that a renderer destroyed first is forgotten
  // (terrainRenderer_ becomes null) rather than left dangling.
  void WatchTerrainRenderer(nesoria::TerrainRenderer* renderer);

  StepsInfo steps_;
  int32_t seed_ = 0;
  int32_t size_ = 0;
  nesoria::TerrainRenderer* terrainRenderer_ = nullptr;
  LightingSettings lighting_;
  TextureSettings texture_;
  ErosionSettings erosion_;
  SeaLevelSettings sea_;
  // Not in the lighting group: a land tile keeps its own (TileGridSettings::ambientLight).
  float ambientLight_ = cDefaultAmbientLight;
  int32_t taskProgress_ = 0;
  bool cyclic_ = true;
  bool primerLandscape_ = false;
  LandTileRecord landTileInfo_;

private:
  class RendererWatch;
  // A link of its own: the renderer drops its link with its height data source before it
  // goes, so that one cannot tell us.
  std::unique_ptr<RendererWatch> rendererWatch_;
};

}  // namespace nesoria
