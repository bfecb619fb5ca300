// Exporting a 16 x 16 region of the archipelago (heights and texture joined, no files
// written), its tiles made on 1 and on 2 worker threads, painted by the program's painter.
// Wall-clock time: the work is on the workers, not on the thread that waits for them.
#include <string>

#include <benchmark/benchmark.h>

#include "archipelago/land_cover_painter.h"
#include "platform/image/jpeg.h"
#include "tile_export/region_export.h"
#include "tile_export/tile_maker.h"

namespace nesoria {
namespace {

void BM_Region16x16(benchmark::State& state) {
  KeepFreedMemoryForTiles();  // as nesoria_tile does
  RegionRequest request;
  request.x0 = 0;
  request.z0 = 0;
  request.x1 = 15;
  request.z1 = 15;
  request.withTexture = true;
  request.jobs = int(state.range(0));
  request.painter = ProgramPainter(LoadLandCoverImages(
      [](const char* name) { return LoadJPGtexture(std::string(DATA_DIR) + "/" + name); }));
  int64_t islands = 0;
  for (auto _ : state) {
    const ExportArea area = MakeRegion(request);
    islands = 0;
    for (const AreaTile& t : area.tiles)
      islands += !t.openSea;
    benchmark::DoNotOptimize(area.heights.samples.data());
  }
  state.counters["islands"] = double(islands);
  state.counters["islands/s"] =
      benchmark::Counter(double(islands) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Region16x16)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace nesoria
