// A whole land tile at the program's settings, and each of its steps, generated through the
// archipelago as the program generates it: depth 7 (128 cells), amplitude 10..49 and
// roughness 0.4..0.7 drawn from the tile seed, the island primer, rain erosion (0.7, 0.3),
// life erosion (2.0), sea erosion (beach 1.0), no sea levelling, lighting from (-0.866, -0.5,
// -0.866) without shadows, smoothing on, texture scale 2, renderer tile size 32 and the
// built-in painter. No OpenGL: the renderer and its material library work without a context,
// and the tile job (BM_LandTileJob) needs neither.
//
// A step's benchmark restores the state before the step (outside the timing) and times the
// step alone. The tile seeds cycle through a few islands so that one lucky shape does not
// decide the figure.
#include <array>

#include <benchmark/benchmark.h>

#include "archipelago/archipelago_configuration.h"
#include "platform/gl/material_library.h"
#include "random_landscape/nesoria_landscape.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {
namespace {

constexpr std::array<int32_t, 4> kTileSeeds = {0, -119997, 20001, 7};

struct Setup {
  MaterialLibrary library;
  TerrainRenderer renderer;
  NesoriaLandscape land;
  FractalHDS tile{&land, AsSlave};
  Setup() {
    renderer.SetTileSize(32);
    renderer.SetMaterialLibrary(&library);
    land.SetTerrainRenderer(&renderer);
    ConfigureArchipelago(land);
    land.SetOnDrawTexture({});  // the built-in painter
    land.AttachLandTile(tile, 0, 0);
  }
};

void BM_WholeLandTile(benchmark::State& state) {
  Setup s;
  size_t n = 0;
  for (auto _ : state) {
    s.land.fOnCreateLandTile(0, 0, kTileSeeds[n++ % kTileSeeds.size()], s.tile);
    benchmark::DoNotOptimize(s.tile.HeightMap()[64][64]);
  }
}
BENCHMARK(BM_WholeLandTile)->Unit(benchmark::kMillisecond);

// The same tile as a worker makes it: the tile job, by the landscape's recipe, standalone,
// each tile a new object and its texture left as bitmaps.
void BM_LandTileJob(benchmark::State& state) {
  NesoriaLandscape land;
  ConfigureArchipelago(land);
  land.SetOnDrawTexture({});
  const LandTileRecipe recipe = land.CurrentRecipe();
  size_t n = 0;
  for (auto _ : state) {
    LandTileProduct made;
    recipe(0, 0, kTileSeeds[n++ % kTileSeeds.size()], made);
    benchmark::DoNotOptimize(made.tile->HeightMap()[64][64]);
    benchmark::DoNotOptimize(made.texture.parts.data());
  }
}
BENCHMARK(BM_LandTileJob)->Unit(benchmark::kMillisecond);

enum class Step { HeightField, Rain, Life, SeaErosion, Normals, LightMap, Texture };

// Runs the steps before `step` on a fresh tile.
void PrepareFor(Setup& s, int32_t seed, Step step) {
  s.land.PrimeLandTile(s.tile, seed);
  if (step == Step::HeightField) return;
  s.tile.BuildHeightField();
  if (step == Step::Rain) return;
  s.tile.DoErosionByRain();
  if (step == Step::Life) return;
  s.tile.DoErosionByLife();
  if (step == Step::SeaErosion) return;
  s.tile.DoErosionBySea();
  if (step == Step::Normals) return;
  s.tile.BuildNormals();
  if (step == Step::LightMap) return;
  s.tile.BuildLightMap();
}

void RunStep(Setup& s, Step step) {
  switch (step) {
    case Step::HeightField:
      s.tile.BuildHeightField();
      break;
    case Step::Rain:
      s.tile.DoErosionByRain();
      break;
    case Step::Life:
      s.tile.DoErosionByLife();
      break;
    case Step::SeaErosion:
      s.tile.DoErosionBySea();
      break;
    case Step::Normals:
      s.tile.BuildNormals();
      break;
    case Step::LightMap:
      s.tile.BuildLightMap();
      break;
    case Step::Texture:
      s.tile.BuildTexture();
      break;
  }
}

void BM_Step(benchmark::State& state, Step step) {
  Setup s;
  size_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrepareFor(s, kTileSeeds[n++ % kTileSeeds.size()], step);
    state.ResumeTiming();
    RunStep(s, step);
    benchmark::DoNotOptimize(s.tile.HeightMap()[64][64]);
  }
}
BENCHMARK_CAPTURE(BM_Step, HeightField, Step::HeightField)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, RainErosion, Step::Rain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, LifeErosion, Step::Life)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, SeaErosion, Step::SeaErosion)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, Normals, Step::Normals)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, LightMap, Step::LightMap)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, Texture, Step::Texture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesoria
