// Figures of a timed flight (--autopilot): frame times, their mean, 99th percentile and
// longest, and the process's peak resident memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nesoria {

class FrameStatistics {
public:
  // Reserves room so that recording a frame does not allocate in the usual case.
  FrameStatistics() { times_.reserve(1 << 16); }

  void AddFrame(double milliseconds) { times_.push_back(milliseconds); }
  size_t Frames() const { return times_.size(); }
  // 0 without frames.
  double MeanMs() const;
  double MaxMs() const;
  // The smallest recorded time that at least `fraction` (0..1] of the frames do not exceed.
  double PercentileMs(double fraction) const;

private:
  std::vector<double> times_;
};

// Peak resident set size of this process (VmHWM of /proc/self/status) in KiB; -1 if unknown.
int64_t PeakResidentKiB();

// The one line --autopilot prints.
std::string FormatAutopilotReport(const FrameStatistics& stats, int64_t landTilesGenerated,
                                  int64_t peakResidentKiB);

}  // namespace nesoria
