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
  sea_.enabled = false;
}

NesoriaLandscape::~NesoriaLandscape() {
  // The renderer keeps our sea drawing as its post-render event; it must not outlive us.
  // (A renderer destroyed first has cleared terrainRenderer_ through the watch.)
  if (terrainRenderer_) terrainRenderer_->SetOnHeightDataPostRender({});
}

void NesoriaLandscape::SetDepth(int32_t value) {
  islands_.depth = value;
  SetSize(int32_t(std::lrint(std::pow(2.0, value))));
}

void NesoriaLandscape::SetIslandGroup(const IslandSettings& v) {
  islands_ = v;
  SetDepth(v.depth);
}

LandTileSettings NesoriaLandscape::TileSettings() const {
  LandTileSettings s = TiledRndLandscape::TileSettings();
  s.islands = islands_;
  return s;
}

void NesoriaLandscape::SetSeaDynamic(bool value) {
  seaDynamic_ = value;
  // Without a renderer the choice is only remembered; SetTerrainRenderer calls this again to
  // install it.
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

void NesoriaLandscape::PrimeLandTile(FractalHDS& tile, int32_t aSeed,
                                     const LandTileSettings& settings) {
  const IslandSettings& islands = settings.islands;
  // The order of the draws below fixes the island: change nothing about it lightly.
  InitializeRandomGenerator(aSeed);
  tile.SetSeed(RandomInt(2147483647));
  tile.SetDepth(islands.depth);
  tile.SetAmplitude(islands.amplitudeMin + RandomInt(islands.amplitudeMax - islands.amplitudeMin));
  const double roughnessDraw = Random();
  tile.SetRoughness(
      float(islands.roughnessMin + roughnessDraw * (islands.roughnessMax - islands.roughnessMin)));
  ApplyTileSettings(settings, tile);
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
  // With lighting off the map is still filled, because BuildTexture throws when its size does not
  // match.
  if (tile.Lighting())
    tile.BuildLightMap();
  else
    tile.ClearLightMap();
}

void NesoriaLandscape::MakeLandTile(FractalHDS& tile, int32_t aSeed,
                                    const LandTileSettings& settings) {
  PrimeLandTile(tile, aSeed, settings);
  tile.BuildHeightField();
  ErodeLandTile(tile);
  LightLandTile(tile);
  tile.BuildTexture();
  // Serving height data needs only the heights and the materials.
  tile.NormalMap().Clear();
  tile.LightMap().Clear();
}

void NesoriaLandscape::fOnCreateLandTile(int32_t, int32_t, int32_t aSeed,
                                         CustomRandomHDS& aLandscape) const {
  MakeLandTile(dynamic_cast<FractalHDS&>(aLandscape), aSeed, TileSettings());
}

LandTileRecipe NesoriaLandscape::MakeLandTileRecipe() const {
  // Made here, on the thread that changes the settings; the workers only read it.
  auto settings = std::make_shared<const LandTileSettings>(TileSettings());
  return [settings](int32_t x, int32_t z, int32_t seed, LandTileProduct& made) {
    auto tile = std::make_unique<FractalHDS>(nullptr, AsSlave);
    FractalHDS& fractal = *tile;
    made.tile = std::move(tile);
    fractal.SetStandalone(true);
    AttachLandTile(fractal, x, z, nullptr, settings->grid);
    fractal.SetSeed(seed);
    MakeLandTile(fractal, seed, *settings);
    made.texture = fractal.TakeTexture();
  };
}

}  // namespace nesoria
