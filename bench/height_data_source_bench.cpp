// The tile cache: a request that hits, a request that makes a tile, and the clean-up that
// the renderer runs after every frame.
#include <benchmark/benchmark.h>

#include "terrain/height_data_source.h"
#include "tests/support/flat_source.h"

namespace nesoria {
namespace {

// 8 000 tiles held (as by a renderer looking at an 89 x 89 square), looked up at random.
void BM_GetDataCached(benchmark::State& state) {
  FlatSource source;
  source.SetMaxPoolSize(1 << 30);
  constexpr int kSide = 89;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      source.GetData(x * 32, y * 32, 33, hdtSmallInt)->RegisterUse();
  uint32_t i = 0;
  for (auto _ : state) {
    i = i * 1664525u + 1013904223u;
    const int x = int((i >> 8) % kSide), y = int((i >> 20) % kSide);
    benchmark::DoNotOptimize(source.GetData(x * 32, y * 32, 33, hdtSmallInt));
  }
  for (HeightData* t : source.Data())
    t->Release();
}
BENCHMARK(BM_GetDataCached);

void BM_GetDataNewTile(benchmark::State& state) {
  FlatSource source;
  int32_t x = 0;
  int64_t made = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.GetData(x, 0, 33, hdtSmallInt));
    x += 32;
    if (++made % 1024 == 0) {
      state.PauseTiming();
      source.CleanUp();  // MaxPoolSize 0: every unused tile goes
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_GetDataNewTile);

void BM_CleanUp8000HeldTiles(benchmark::State& state) {
  FlatSource source;
  for (int i = 0; i < 8000; ++i)
    source.GetData((i % 90) * 32, (i / 90) * 32, 33, hdtSmallInt)->RegisterUse();
  for (auto _ : state)
    source.CleanUp();  // over budget, but every tile is held: none goes
  state.counters["tiles"] = double(source.TileCount());
  for (HeightData* t : source.Data())
    t->Release();
}
BENCHMARK(BM_CleanUp8000HeldTiles)->Unit(benchmark::kMicrosecond);

void BM_CleanUp8000CleanUnusedTilesWithinBudget(benchmark::State& state) {
  FlatSource source;
  source.SetMaxPoolSize(1 << 30);
  for (int i = 0; i < 8000; ++i)
    source.GetData((i % 90) * 32, (i / 90) * 32, 33, hdtSmallInt);
  for (auto _ : state)
    source.CleanUp();
}
BENCHMARK(BM_CleanUp8000CleanUnusedTilesWithinBudget)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nesoria
