// Adopting one land tile made on a worker thread, as the program's frame does it before
// drawing: its sixteen texture materials moved into the renderer's library and uploaded to
// OpenGL (a hidden context), the tile joined to the landscape, its area marked dirty, and the
// renderer tiles over it prepared again (as the next frame asks for them). The tile itself is
// made outside the timing, on the landscape's worker, at the program's settings with the
// built-in painter. Adopted at once (/0), or within a frame's budget in microseconds, as the
// program does (/2000), the tile taking as many frames as it needs; longestFrameMs is the
// median over the tiles of the longest frame each took.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "archipelago/archipelago_configuration.h"
#include "platform/gl/gl.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "random_landscape/nesoria_landscape.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {
namespace {

void BM_AdoptOneLandTile(benchmark::State& state) {
  GLContext context;
  MaterialLibrary library;
  DummyCube frame;
  Camera camera{&frame};
  TerrainRenderer renderer{&frame};
  NesoriaLandscape land;
  renderer.SetTileSize(32);
  renderer.SetMaterialLibrary(&library);
  land.SetTerrainRenderer(&renderer);
  ConfigureArchipelago(land);
  land.SetOnDrawTexture({});
  land.SetCamera(&camera);
  land.SetGenerationRadius(0);
  land.SetReach(0);
  land.SetWorkerThreads(1);
  land.SetOnPrepareMaterial([](LibMaterial& m) { m.PrepareTexture(); });
  int32_t island = 0;  // the first island east of the origin (x, 0)
  while (land.IsDefaultTile()(island, 0))
    ++island;
  camera.SetPosition({-(island * 128.0f + 64), 6, 64});
  // Range 0: the whole tile at once; otherwise the frame's budget in microseconds, the tile
  // then spread over frames, and the longest of them reported.
  const auto budget = state.range(0) == 0 ? std::chrono::nanoseconds::max()
                                          : std::chrono::nanoseconds(state.range(0) * 1000);
  // The longest frame of each tile; the median over the tiles leaves out the first tile's
  // one-off costs (the driver's first upload) and the machine's hiccups.
  std::vector<double> longest;
  double frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    land.DiscardLandTiles();
    land.Update();  // orders the island under the camera
    land.Workers()->WaitIdle();
    glFinish();
    state.ResumeTiming();
    bool adopted = false;
    double longestMs = 0;
    for (int frame = 0; !adopted && frame < 64; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      adopted = land.AdoptLandTile(budget);
      if (adopted)  // the renderer's tiles over the new land, as the next frame asks for them
        for (int32_t y = 0; y < 128; y += 32)
          for (int32_t x = island * 128; x < island * 128 + 128; x += 32)
            benchmark::DoNotOptimize(land.GetData(x, y, 33, hdtSmallInt));
      glFinish();
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      longestMs = std::max(longestMs, took.count());
      ++frames;
    }
    if (!adopted) state.SkipWithError("no tile adopted");
    longest.push_back(longestMs);
  }
  std::sort(longest.begin(), longest.end());
  state.counters["framesPerTile"] = frames / double(state.iterations());
  state.counters["longestFrameMs"] = longest.empty() ? 0 : longest[longest.size() / 2];
  land.SetWorkerThreads(0);
}
BENCHMARK(BM_AdoptOneLandTile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Arg(0)
    ->Arg(2000)
    ->Arg(1000);

}  // namespace
}  // namespace nesoria
