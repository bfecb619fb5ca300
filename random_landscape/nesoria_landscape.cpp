// The program's endless archipelago: a tiled landscape whose land tiles are fractal islands.
#include "random_landscape/nesoria_landscape.h"

#include <cmath>

#include "random_landscape/random_generator.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

NesoriaLandscape::NesoriaLandscape(Component* owner) : TiledRndLandscape(owner) {
  SetOnCreateLandTile([this](int32_t x, int32_t z, int32_t seed, CustomRandomHDS& tile) {
    fOnCreateLandTile(x, z, seed, tile);
  });
  SetIslandDensity(0.4f);
  waveAmplitude_ = 2.0f;
  waveSpeed_ = 20.0f;
  sea_ = false;
}

NesoriaLandscape::~NesoriaLandscape() {
  // The renderer keeps our sea drawing as its post-render event; it must not outlive us.
  // (A renderer destroyed first has cleared terrainRenderer_ through the watch.)
  if (terrainRenderer_) terrainRenderer_->SetOnHeightDataPostRender({});
}

void NesoriaLandscape::SetDepth(int32_t value) {
  depth_ = value;
  SetSize(int32_t(std::lrint(std::pow(2.0, value))));
}

void NesoriaLandscape::SetSeaDynamic(bool value) {
  seaDynamic_ = value;
  if (!terrainRenderer_) return;
  if (value)
    terrainRenderer_->SetOnHeightDataPostRender(
        [this](RenderContextInfo& rci, const std::vector<HeightData*>& tiles) {
          fPostRenderSeaDynamic(rci, tiles);
        });
  else
    terrainRenderer_->SetOnHeightDataPostRender(
        [this](RenderContextInfo& rci, const std::vector<HeightData*>& tiles) {
          fPostRenderSeaStatic(rci, tiles);
        });
}

void NesoriaLandscape::SetTerrainRenderer(nesoria::TerrainRenderer* value) {
  TiledRndLandscape::SetTerrainRenderer(value);
  SetSeaDynamic(seaDynamic_);
}

void NesoriaLandscape::CreateAndComputeLandTile(int32_t aX, int32_t aZ) {
  // By the recipe, as the workers make them: one way to make a tile.
  MakeLandTileHere(aX, aZ);
}

void NesoriaLandscape::PrimeLandTile(FractalHDS& tile, int32_t aSeed) const {
  // The order of the draws below fixes the island: change nothing about it lightly.
  InitializeRandomGenerator(aSeed);
  tile.SetSeed(RandomInt(2147483647));
  tile.SetDepth(depth_);
  tile.SetAmplitude(amplitudeMin_ + RandomInt(amplitudeMax_ - amplitudeMin_));
  const double roughnessDraw = Random();
  tile.SetRoughness(float(roughnessMin_ + roughnessDraw * (roughnessMax_ - roughnessMin_)));
  ApplyLighting(tile);
  ApplyTexture(tile);
  ApplyTopography(tile);
  tile.SetCyclic(true);
  tile.SetPrimerLandscape(true);
  const double summitDraw = Random();
  PrimerIsland(tile.SeaLevel() - tile.SeaTransparency(), float(summitDraw * tile.Amplitude() / 2),
               tile.HeightMap());
}

void NesoriaLandscape::ErodeLandTile(CustomRandomHDS& tile) {
  if (tile.ErosionByRain().Enabled) tile.DoErosionByRain();
  if (tile.ErosionByLife().Enabled) tile.DoErosionByLife();
  if (tile.ErosionBySea().Enabled) tile.DoErosionBySea();
  if (tile.Sea()) tile.DoSea();
}

void NesoriaLandscape::LightLandTile(CustomRandomHDS& tile) {
  tile.BuildNormals();
  if (tile.Lighting())
    tile.BuildLightMap();
  else
    tile.ClearLightMap();
}

void NesoriaLandscape::fOnCreateLandTile(int32_t, int32_t, int32_t aSeed,
                                         CustomRandomHDS& aLandscape) const {
  auto& tile = dynamic_cast<FractalHDS&>(aLandscape);
  PrimeLandTile(tile, aSeed);
  tile.BuildHeightField();
  ErodeLandTile(tile);
  LightLandTile(tile);
  tile.BuildTexture();
  // Serving height data needs only the heights and the materials.
  tile.NormalMap().Clear();
  tile.LightMap().Clear();
}

void NesoriaLandscape::CopyTileSettings(const NesoriaLandscape& from) {
  // BaseRandomHDS
  steps_ = from.steps_;
  landCover_ = from.landCover_;
  materialName_ = from.materialName_;
  lighting_ = from.lighting_;
  lightDirection_ = from.lightDirection_;
  lightColor_ = from.lightColor_;
  shadows_ = from.shadows_;
  sea_ = from.sea_;
  seaLevel_ = from.seaLevel_;
  ambientLight_ = from.ambientLight_;
  erosionByRain_ = from.erosionByRain_;
  erosionBySea_ = from.erosionBySea_;
  textureScale_ = from.textureScale_;
  erosionByLife_ = from.erosionByLife_;
  erosionByFraction_ = from.erosionByFraction_;
  lightSmoothing_ = from.lightSmoothing_;
  seaTransparency_ = from.seaTransparency_;
  primerLandscape_ = from.primerLandscape_;
  onDrawTexture_ = from.onDrawTexture_;
  // TiledRndLandscape
  SetCyclic(from.cyclic_);
  SetExtentX(from.extentX_);
  SetExtentZ(from.extentZ_);
  landTileSize_ = from.landTileSize_;
  baseSeed_ = from.baseSeed_;
  worldSeed_ = from.worldSeed_;
  landTileDensity_ = from.landTileDensity_;
  landTileAmbient_ = from.landTileAmbient_;
  // NesoriaLandscape
  depth_ = from.depth_;
  roughnessMax_ = from.roughnessMax_;
  roughnessMin_ = from.roughnessMin_;
  amplitudeMin_ = from.amplitudeMin_;
  amplitudeMax_ = from.amplitudeMax_;
}

LandTileRecipe NesoriaLandscape::MakeLandTileRecipe() const {
  // Made here, on the thread that changes the settings; the workers only read it.
  auto settings = std::make_shared<NesoriaLandscape>();
  settings->CopyTileSettings(*this);
  return [settings = std::shared_ptr<const NesoriaLandscape>(std::move(settings))](
             int32_t x, int32_t z, int32_t seed, LandTileProduct& made) {
    auto tile = std::make_unique<FractalHDS>(nullptr, AsSlave);
    FractalHDS& fractal = *tile;
    made.tile = std::move(tile);
    fractal.SetStandalone(true);
    settings->AttachLandTile(fractal, x, z, nullptr);
    fractal.SetSeed(seed);
    settings->fOnCreateLandTile(x, z, seed, fractal);
    made.texture = fractal.TakeTexture();
  };
}

}  // namespace nesoria
