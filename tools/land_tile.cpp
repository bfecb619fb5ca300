/*
 * Builds one land tile on a FractalHDS the caller supplies, with random draws that start from the
 * tile seed. AttachLandTile must come first; GenerateLandTile then runs the other steps in order:
 * priming, heights, erosion, lighting, texture. The tile holds all state between the steps, while
 * the draws come from one shared generator, so adding, dropping or moving a draw changes the tile
 * that a seed gives.
 */
#include "tools/land_tile.h"

#include <cstdlib>
#include <string>

#include "random_landscape/random_generator.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

std::string LandTileName(int32_t x, int32_t z) {
  const auto part = [](int32_t v) {
    // Widened to 64 bits because the magnitude of -2147483648 does not fit in 32. Zero counts as
    // positive, so (-3, 0) becomes "Land_n3p0_".
    return (v >= 0 ? "p" : "n") + std::to_string(std::llabs(int64_t(v)));
  };
  return "Land_" + part(x) + part(z) + "_";
}

void AttachLandTile(FractalHDS& tile, TerrainRenderer& renderer, int32_t x, int32_t z) {
  tile.SetLandTileInfo({x, z, hdsPreparing});
  tile.SetCyclic(false);
  tile.SetTerrainRenderer(&renderer);
  tile.SetName(LandTileName(x, z));
}

void PrimeLandTile(FractalHDS& tile, int32_t tileSeed, const LandTileSettings& settings) {
  InitializeRandomGenerator(tileSeed);
  tile.SetSeed(RandomInt(2147483647));
  tile.SetDepth(settings.depth);
  // The second draw. With 10 and 50 it adds RandomInt(40) to 10.
  tile.SetAmplitude(settings.amplitudeMin +
                    RandomInt(settings.amplitudeMax - settings.amplitudeMin));
  tile.SetRoughness(float(double(settings.roughnessMin) +
                          Random() * (double(settings.roughnessMax) - settings.roughnessMin)));
  // Lighting.
  tile.SetLighting(settings.lighting);
  tile.SetLightColor(settings.lightColor);
  tile.SetLightDirection(settings.lightDirection);
  tile.SetLightSmoothing(settings.lightSmoothing);
  tile.SetShadows(settings.shadows);
  // Texture.
  tile.SetLandCover(settings.landCover);
  tile.SetTextureScale(settings.textureScale);
  if (settings.painter) tile.SetOnDrawTexture(settings.painter);
  // Topography.
  tile.SetErosionByLife(settings.life);
  tile.SetErosionByRain(settings.rain);
  tile.SetErosionBySea(settings.seaErosion);
  tile.SetSea(settings.sea);
  tile.SetSeaLevel(settings.seaLevel);
  tile.SetSeaTransparency(settings.seaTransparency);

  tile.SetCyclic(true);
  tile.SetPrimerLandscape(true);
  // The fourth draw, scaled by the amplitude set above: r = 0.5 with amplitude 30 passes 7.5.
  const double r = Random();
  PrimerIsland(tile.SeaLevel() - tile.SeaTransparency(), float(r * tile.Amplitude() / 2),
               tile.HeightMap());
}

void ErodeLandTile(FractalHDS& tile) {
  if (tile.ErosionByRain().Enabled) tile.DoErosionByRain();
  if (tile.ErosionByLife().Enabled) tile.DoErosionByLife();
  if (tile.ErosionBySea().Enabled) tile.DoErosionBySea();
  if (tile.Sea()) tile.DoSea();
}

void LightLandTile(FractalHDS& tile) {
  tile.BuildNormals();
  if (tile.Lighting())
    tile.BuildLightMap();
  else
    tile.ClearLightMap();
}

void GenerateLandTile(FractalHDS& tile, int32_t tileSeed, const LandTileSettings& settings) {
  PrimeLandTile(tile, tileSeed, settings);
  tile.BuildHeightField();
  ErodeLandTile(tile);
  LightLandTile(tile);
  tile.BuildTexture();
  tile.NormalMap().Clear();
  tile.LightMap().Clear();
}

}  // namespace nesoria
