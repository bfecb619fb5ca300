// The archipelago at the program's settings (depth 7, island density 0.4, radius 2): the
// first ring of land tiles that start-up waits for, the ring made again in another world
// after new settings, and a renderer frame's CPU work over the real archipelago: the terrain's
// GL stubbed at the draw-call boundary, as in the renderer bench; the sea, which draws in a
// post-render handler of its own, draws into a hidden context (under Xvfb in `make bench`).
#include <cstdint>
#include <memory>
#include <set>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "archipelago/archipelago_configuration.h"
#include "bench/emit_only_target.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/material_library.h"
#include "platform/scene/render_context.h"
#include "random_landscape/nesoria_landscape.h"
#include "tests/support/program_scene.h"

namespace nesoria {
namespace {

// Minor page faults the calling thread has taken so far.
int64_t ThreadMinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return int64_t(usage.ru_minflt);
}

// The program's scene and archipelago settings, with the built-in painter.
struct Program : ProgramScene {
  MaterialLibrary library;
  NesoriaLandscape land;

  Program() {
    renderer.SetMaterialLibrary(&library);
    renderer.SetDrawTarget(std::make_shared<EmitOnlyTarget>());
    land.SetTerrainRenderer(&renderer);
    ConfigureArchipelago(land);
    land.SetOnDrawTexture({});  // the built-in painter: the program's needs its images
    land.SetCamera(&camera);
    camera.SetDepthOfView(1344);
    renderer.SetQualityDistance(672);
  }
  ~Program() { renderer.SetHeightDataSource(nullptr); }
  void Frame() {
    const Vector3f p = camera.Position();
    const float h = renderer.InterpolatedHeight(Point(camera.AbsolutePosition()));
    camera.SetPosition({p.x, std::max(h, 0.0f) + 6, p.z});
    RenderContextInfo rci = MakeRenderContextInfo(camera, 626, 488);
    renderer.BuildList(rci);
  }
};

void BM_InitializeFirstRing(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto program = std::make_unique<Program>();
    state.ResumeTiming();
    program->land.Initialize(16, 16);
    state.PauseTiming();
    state.counters["landTiles"] = double(program->land.LandTiles().size());
    program.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitializeFirstRing)->Unit(benchmark::kMillisecond)->Iterations(5);

// New settings: the ring around the camera thrown away and made again in another world
// (what the program does after a change in its settings panel, without the repaints).
void BM_RegenerateRingInAnotherWorld(benchmark::State& state) {
  int32_t world = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto program = std::make_unique<Program>();
    program->land.Initialize(16, 16);
    program->land.SetWorldSeed(++world);
    state.ResumeTiming();
    program->land.DiscardLandTiles();
    program->land.Relocate(16, 16);
    state.PauseTiming();
    state.counters["landTiles"] = double(program->land.LandTiles().size());
    program.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RegenerateRingInAnotherWorld)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FrameOverTheArchipelago(benchmark::State& state) {
  GLContext context;
  Program program;
  program.land.Initialize(16, 16);
  program.Frame();
  for (auto _ : state)
    program.Frame();
  state.counters["triangles"] = double(program.renderer.LastTriangleCount());
  state.counters["tilesHeld"] = double(program.renderer.HeldTileCount());
}
BENCHMARK(BM_FrameOverTheArchipelago)->Unit(benchmark::kMillisecond);

// Flying with Shift held (50 frame units a second) at 60 frames a second; no land tile is
// generated during the measurement (Update is the frame loop's, not the renderer's). The
// minor page faults a frame count memory the frame was given fresh: none once buffers are
// kept from one frame to the next.
void BM_FlyingFrameOverTheArchipelago(benchmark::State& state) {
  GLContext context;
  Program program;
  program.land.Initialize(16, 16);
  program.Frame();
  const int64_t faultsBefore = ThreadMinorFaults();
  for (auto _ : state) {
    program.camera.Move(50.0f / 60);
    program.Frame();
  }
  state.counters["minorFaultsPerFrame"] =
      double(ThreadMinorFaults() - faultsBefore) / double(state.iterations());
}
BENCHMARK(BM_FlyingFrameOverTheArchipelago)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesoria
