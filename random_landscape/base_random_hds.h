// The abstract base of every random landscape: a height data source that carries the
// settings all landscapes share (seed, sea, erosion, light, texturing, the land-cover
// painter) and the bookkeeping record of a land tile. Setters only store (and at most
// convert); new values take effect the next time a land tile is generated.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
  bool LandCover() const { return landCover_; }
  void SetLandCover(bool v) { landCover_ = v; }
  bool Lighting() const { return lighting_; }
  void SetLighting(bool v) { lighting_ = v; }
  bool LightSmoothing() const { return lightSmoothing_; }
  void SetLightSmoothing(bool v) { lightSmoothing_ = v; }
  const std::string& MaterialName() const { return materialName_; }
  void SetMaterialName(const std::string& v) { materialName_ = v; }
  bool PrimerLandscape() const { return primerLandscape_; }
  void SetPrimerLandscape(bool v) { primerLandscape_ = v; }
  bool Sea() const { return sea_; }
  void SetSea(bool v) { sea_ = v; }
  // Sea level and transparency in property units; held internally x 128.
  float SeaLevel() const { return seaLevel_ / VerticalScalingFactor; }
  void SetSeaLevel(float v) { seaLevel_ = v * VerticalScalingFactor; }
  float SeaTransparency() const { return seaTransparency_ / VerticalScalingFactor; }
  void SetSeaTransparency(float v) { seaTransparency_ = v * VerticalScalingFactor; }
  // The same, in internal height units, as the generation steps compare them.
  float InternalSeaLevel() const { return seaLevel_; }
  void SetInternalSeaLevel(float v) { seaLevel_ = v; }
  float InternalSeaTransparency() const { return seaTransparency_; }
  void SetInternalSeaTransparency(float v) { seaTransparency_ = v; }
  int32_t Seed() const { return seed_; }
  void SetSeed(int32_t v) { seed_ = v; }
  bool Shadows() const { return shadows_; }
  void SetShadows(bool v) { shadows_ = v; }
  int32_t TextureScale() const { return textureScale_; }
  void SetTextureScale(int32_t v) { textureScale_ = v; }
  const Vector4f& LightColor() const { return lightColor_; }
  void SetLightColor(const Vector4f& v) { lightColor_ = v; }
  const Vector4f& LightDirection() const { return lightDirection_; }
  // Stores the direction scaled to unit length with w = 0; throws std::invalid_argument
  // for a zero-length direction, which has no direction to keep.
  void SetLightDirection(const Vector4f& v);
  const OnDrawTextureEvent& OnDrawTexture() const { return onDrawTexture_; }
  // An empty painter installs this landscape's OnDrawTextureDefault instead.
  void SetOnDrawTexture(OnDrawTextureEvent painter);
  const RainErosion& ErosionByRain() const { return erosionByRain_; }
  void SetErosionByRain(const RainErosion& v) { erosionByRain_ = v; }
  const SeaErosion& ErosionBySea() const { return erosionBySea_; }
  void SetErosionBySea(const SeaErosion& v) { erosionBySea_ = v; }
  const LifeErosion& ErosionByLife() const { return erosionByLife_; }
  void SetErosionByLife(const LifeErosion& v) { erosionByLife_ = v; }
  const FractionErosion& ErosionByFraction() const { return erosionByFraction_; }
  void SetErosionByFraction(const FractionErosion& v) { erosionByFraction_ = v; }
  const StepsInfo& Steps() const { return steps_; }
  void SetSteps(const StepsInfo& v) { steps_ = v; }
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
  bool landCover_ = false;
  int32_t seed_ = 0;
  int32_t size_ = 0;
  std::string materialName_;
  bool lighting_ = true;
  Vector4f lightDirection_{-1, 0, -1, 0};
  nesoria::TerrainRenderer* terrainRenderer_ = nullptr;
  Vector4f lightColor_{1, 1, 1, 0};
  bool shadows_ = false;
  bool sea_ = false;
  float seaLevel_ = 0;  // internal units
  float ambientLight_ = cDefaultAmbientLight;
  RainErosion erosionByRain_{true, 0.5f, 0.5f};
  SeaErosion erosionBySea_{false, 0.01f};
  int32_t taskProgress_ = 0;
  int32_t textureScale_ = 1;
  LifeErosion erosionByLife_{true, 1.0f};
  FractionErosion erosionByFraction_;
  bool lightSmoothing_ = true;
  bool cyclic_ = true;
  float seaTransparency_ = 0;  // internal units
  bool primerLandscape_ = false;
  LandTileRecord landTileInfo_;
  OnDrawTextureEvent onDrawTexture_;

private:
  class RendererWatch;
  // A link of its own: the renderer drops its link with its height data source before it
  // goes, so that one cannot tell us.
  std::unique_ptr<RendererWatch> rendererWatch_;
};

}  // namespace nesoria
