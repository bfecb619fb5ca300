// Figures of a timed flight: mean, 99th percentile, longest and missed frames, page faults.
#include "app/run/frame_statistics.h"

#include "platform/base/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <sstream>

#include <sys/resource.h>

namespace nesoria {

// With no frames recorded the mean is 0, since dividing zero by zero would put a NaN in the
// report.
double FrameStatistics::MeanMs() const {
  if (times_.empty()) return 0;
  return std::accumulate(times_.begin(), times_.end(), 0.0) / double(times_.size());
}

double FrameStatistics::MaxMs() const {
  return times_.empty() ? 0 : *std::max_element(times_.begin(), times_.end());
}

// Sorts a copy, so the recorded times keep their order. Fractions outside 0 to 1 count as the
// nearer end, and no frames give 0.
double FrameStatistics::PercentileMs(double fraction) const {
  if (times_.empty()) return 0;
  std::vector<double> sorted = times_;
  std::sort(sorted.begin(), sorted.end());
  // Nearest rank: the ceil(fraction * n)-th smallest value.
  size_t rank = size_t(std::ceil(std::clamp(fraction, 0.0, 1.0) * double(sorted.size())));
  // A fraction of 0 gives rank 0, which would index before the first element, so the lowest rank
  // is 1. With 250 frames and 0.99, ceil(247.5) is rank 248: the third longest time.
  rank = std::clamp<size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

// Strictly longer: a frame that took exactly `ms` is not counted.
size_t FrameStatistics::FramesOver(double ms) const {
  return size_t(std::count_if(times_.begin(), times_.end(), [ms](double t) { return t > ms; }));
}

int64_t FrameStatistics::MedianFaults() const {
  if (faults_.empty()) return 0;
  std::vector<int64_t> sorted = faults_;
  // Only the middle element has to land in its sorted place, so a full sort is not needed. An even
  // count yields the upper of the two middle values: 1, 3, 5, 9 gives 5.
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2),
                   sorted.end());
  return sorted[sorted.size() / 2];
}

double FrameStatistics::MeanFaults() const {
  if (faults_.empty()) return 0;
  // The 64-bit start value sets the type of the sum; a plain 0 would add up in int.
  return double(std::accumulate(faults_.begin(), faults_.end(), int64_t(0))) /
         double(faults_.size());
}

// The count covers the calling thread and only grows, so the faults of a stretch of work are the
// difference of two calls on the same thread. A failed call gives -1.
int64_t ThreadMinorFaults() {
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return -1;
  return int64_t(usage.ru_minflt);
}

int64_t PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      // Skips the six characters of the label; the extraction then passes the padding and stops
      // before the unit.
      std::istringstream in(line.substr(6));
      int64_t kib = -1;
      in >> kib;
      return kib;
    }
  }
  // The status file could not be read or has no such line.
  return -1;
}

std::string FormatAutopilotReport(const FrameStatistics& stats, const AutopilotFigures& f) {
  // A negative figure means unknown and stays -1.0; divided by 1024 it would print as -0.0.
  auto mib = [](int64_t kib) { return kib < 0 ? -1.0 : double(kib) / 1024.0; };
  // A flight shorter than a minute has no figure after the first minute: say so, rather than
  // print a placeholder that reads like a measurement.
  const std::string afterMinute = f.peakResidentAfterMinuteKiB >= 0
                                      ? Format("%.1f MiB", mib(f.peakResidentAfterMinuteKiB))
                                      : "n/a";
  const size_t over = stats.FramesOver(cRefreshMs60Hz);
  const std::string far =
      f.farTiles >= 0 ? Format(", far field: %lld tiles, %lld KiB (at most %lld KiB)",
                               static_cast<long long>(f.farTiles), static_cast<long long>(f.farKiB),
                               static_cast<long long>(f.farPeakKiB))
                      : std::string();
  // The far field's atlases are OpenGL textures that no library material holds.
  const std::string atlases =
      f.farAtlases >= 0 ? Format(", far field atlases %lld", static_cast<long long>(f.farAtlases))
                        : std::string();
  // Depends on the atlas count, as `atlases` does, so both parts appear or neither does.
  const std::string atlasMemory =
      f.farAtlases >= 0 ? Format(", its atlases %lld KiB", static_cast<long long>(f.farAtlasKiB))
                        : std::string();
  // Arguments must follow the order of the placeholders: `atlases` goes inside the textures'
  // parentheses, `far` and `atlasMemory` at the end. The casts make each int64_t match %lld.
  return Format(
      "frames %zu, mean %.1f ms, p99 %.1f ms, longest %.1f ms, over %.1f ms %zu (%.2f %%), land "
      "tiles generated %lld, peak resident memory %.1f MiB, after 60 s %s, start-up to first "
      "frame %.0f ms, land tiles %lld, material entries %lld (expected %lld), GL "
      "textures %lld (held by materials %lld%s), camera at %s, minor page faults a frame: median "
      "%lld, mean %.1f%s%s",
      stats.Frames(), stats.MeanMs(), stats.PercentileMs(0.99), stats.MaxMs(), cRefreshMs60Hz, over,
      stats.Frames() ? 100.0 * double(over) / double(stats.Frames()) : 0.0,
      static_cast<long long>(f.landTilesGenerated), mib(f.peakResidentKiB), afterMinute.c_str(),
      f.startupMs, static_cast<long long>(f.landTiles), static_cast<long long>(f.materialEntries),
      static_cast<long long>(f.expectedMaterialEntries), static_cast<long long>(f.glTextures),
      static_cast<long long>(f.materialTextures), atlases.c_str(),
      f.cameraPosition.empty() ? "?" : f.cameraPosition.c_str(),
      static_cast<long long>(stats.MedianFaults()), stats.MeanFaults(), far.c_str(),
      atlasMemory.c_str());
}

}  // namespace nesoria
