// One terrain frame's CPU work: scan of the 89 x 89-tile square, tile requests, patch
// preparation, tessellation and emission of every drawn patch into the shared buffers.
// The OpenGL calls are stubbed at the draw-call boundary: patches are emitted exactly as
// for drawing (full-resolution strips once, as their display lists are compiled once),
// and only glDrawElements / glCallList themselves are skipped.
//
// The scene is set up as the program's: a dummy cube of scale 7 holding the camera (depth
// of view 1344, focal length 50, 626 x 488 view) and the renderer (tile size 32, quality
// distance 672, precision 20), the camera 6 frame units above hilly ground.
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/emit_only_target.h"
#include "platform/scene/render_context.h"
#include "tests/support/program_scene.h"

namespace nesoria {
namespace {

// Hills from a precomputed periodic table, so that preparing a tile costs what copying
// real land data costs, not what evaluating the test function would.
class TableHills : public HeightDataSource {
public:
  static constexpr int kPeriod = 1024;
  TableHills() : table_(kPeriod * kPeriod) {
    for (int y = 0; y < kPeriod; ++y)
      for (int x = 0; x < kPeriod; ++x) {
        const double a = 2 * M_PI * x / kPeriod, b = 2 * M_PI * y / kPeriod;
        table_[y * kPeriod + x] =
            int16_t(std::lround(2500 * std::sin(9 * a) * std::cos(7 * b) +
                                700 * std::sin(41 * a + 29 * b) + 200 * std::cos(97 * a - 83 * b)));
      }
  }
  ~TableHills() override { StopThread(); }
  float At(int x, int y) const { return table_[Wrap(y) * kPeriod + Wrap(x)]; }
  void StartPreparingData(HeightData* hd) override {
    hd->Allocate(hdtSmallInt);
    for (int y = 0; y < hd->Size(); ++y)
      for (int x = 0; x < hd->Size(); ++x)
        hd->SmallIntRaster()[y][x] = table_[Wrap(hd->YTop() + y) * kPeriod + Wrap(hd->XLeft() + x)];
    hd->SetDataState(hdsReady);
  }

private:
  static int Wrap(int v) { return ((v % kPeriod) + kPeriod) % kPeriod; }
  std::vector<int16_t> table_;
};

struct ProgramLikeScene : ProgramScene {
  TableHills source;
  std::shared_ptr<EmitOnlyTarget> target = std::make_shared<EmitOnlyTarget>();

  ProgramLikeScene() {
    camera.SetDepthOfView(1344);
    renderer.SetQualityDistance(672);
    renderer.SetDrawTarget(target);
    renderer.SetHeightDataSource(&source);
    PlaceCamera(16, 16);
  }
  ~ProgramLikeScene() { renderer.SetHeightDataSource(nullptr); }
  // Frame position (X, Z) lies above terrain (-X, Z); keep 6 frame units above the ground.
  void PlaceCamera(float x, float z) {
    camera.SetPosition({x, source.At(int(-x), int(z)) / 128 + 6, z});
  }
  void Frame() {
    RenderContextInfo rci = MakeRenderContextInfo(camera, 626, 488);
    renderer.BuildList(rci);
  }
};

void Report(benchmark::State& state, ProgramLikeScene& s) {
  state.counters["triangles"] = double(s.renderer.LastTriangleCount());
  state.counters["patches"] = double(s.target->drawnPatches);
  state.counters["fullResTriangles"] = double(s.target->drawnPatches * 2 * 32 * 32);
  state.counters["tilesHeld"] = double(s.renderer.HeldTileCount());
}

void BM_FirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<ProgramLikeScene>();
    state.ResumeTiming();
    s->Frame();
    state.PauseTiming();
    Report(state, *s);
    s.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SteadyFrame(benchmark::State& state) {
  ProgramLikeScene s;
  s.Frame();
  for (auto _ : state)
    s.Frame();
  Report(state, s);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMillisecond);

// Flying with Shift held at 50 fps: one frame unit per frame, new tiles at the scan edge.
void BM_FlyingFrame(benchmark::State& state) {
  ProgramLikeScene s;
  s.Frame();
  float z = 16;
  for (auto _ : state) {
    z += 1;
    s.PlaceCamera(16, z);
    s.Frame();
  }
  Report(state, s);
}
BENCHMARK(BM_FlyingFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesoria
