// The archipelago flown over: the landscape's start-up settings and the land-cover thresholds.
#include "archipelago/archipelago_configuration.h"

#include <cmath>

#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

void ConfigureArchipelago(NesoriaLandscape& n) {
  n.SetExtentX(10000);
  n.SetExtentZ(10000);
  n.SetDepth(7);
  n.SetCyclic(true);
  n.SetIslandDensity(0.4f);
  n.SetSeed(1);
  n.SetAmplitudeMin(10);
  n.SetAmplitudeMax(50);
  n.SetRoughnessMin(0.4f);
  n.SetRoughnessMax(0.7f);
  n.SetSeaLevel(0);
  n.SetSeaTransparency(10);
  n.SetSeaMaterialName("Sea");
  n.SetSeaDynamic(true);
  n.SetWaveAmplitude(float(n.AmplitudeMax()) * 0.005f);
  n.SetWaveSpeed(20);
  n.SetErosionByRain({true, 0.7f, 0.3f});
  SeaErosion sea = n.ErosionBySea();
  sea.Enabled = true;
  sea.BeachHeight = n.WaveAmplitude() * 4;
  n.SetErosionBySea(sea);
  n.SetErosionByLife({true, 2.0f});
  // The ambient light islands have always been painted with: each land tile's own 0.5 (the
  // landscape's own setting never reached them). The program paints new tiles with this.
  n.SetAmbientLight(cDefaultAmbientLight);
  n.SetLightDirection({-std::sqrt(0.75f), -0.5f, -std::sqrt(0.75f), 0});
  n.SetLighting(true);
  n.SetShadows(false);
  n.SetLandCover(true);
  n.SetTextureScale(2);
}

LandCoverThresholds ArchipelagoCoverThresholds(const NesoriaLandscape& n) {
  return {.covLow = n.ErosionBySea().BeachHeight * 1.0f,
          .covHigh = float(n.AmplitudeMax()) * 0.9f,
          .covFlat = 2.0f,
          .covSteep = 65.0f};
}

bool ShowsOpenSea(const NesoriaLandscape& n, int32_t x, int32_t z) {
  return n.IsDefaultTile()(x, z);
}

}  // namespace nesoria
