// Figures of a timed flight (--autopilot): frame times, their mean, 99th percentile, longest
// and how many missed a 60 Hz refresh, the minor page faults of each frame (memory the frame
// had to be given fresh) and the process's peak resident memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nesoria {

// A frame longer than this misses a refresh at 60 Hz.
inline constexpr double cRefreshMs60Hz = 1000.0 / 60;

class FrameStatistics {
public:
  // Reserves room so that recording a frame does not allocate in the usual case.
  FrameStatistics() {
    times_.reserve(1 << 16);
    faults_.reserve(1 << 16);
  }

  // A frame of `milliseconds`, during which the main thread took `minorFaults` minor page
  // faults.
  void AddFrame(double milliseconds, int64_t minorFaults = 0) {
    times_.push_back(milliseconds);
    faults_.push_back(minorFaults);
  }
  size_t Frames() const { return times_.size(); }
  // 0 without frames.
  double MeanMs() const;
  double MaxMs() const;
  // The smallest recorded time that at least `fraction` (0..1] of the frames do not exceed.
  double PercentileMs(double fraction) const;
  // Frames longer than `ms`.
  size_t FramesOver(double ms) const;
  // Minor page faults a frame: the median and the mean (0 without frames).
  int64_t MedianFaults() const;
  double MeanFaults() const;

private:
  std::vector<double> times_;
  std::vector<int64_t> faults_;
};

// Minor page faults the calling thread has taken so far; -1 if unknown.
int64_t ThreadMinorFaults();

// Peak resident set size of this process (VmHWM of /proc/self/status) in KiB; -1 if unknown.
int64_t PeakResidentKiB();

// What a timed flight reports besides its frame times.
struct AutopilotFigures {
  int64_t landTilesGenerated = 0;
  int64_t peakResidentKiB = -1;
  // Peak resident memory after the first minute of flight; -1 for shorter flights, which the
  // report shows as "n/a".
  int64_t peakResidentAfterMinuteKiB = -1;
  // From the start of the process to the first frame of the 3D view on screen.
  double startupMs = 0;
  // At the end: land tiles held, library entries and those the tiles and the program own,
  // OpenGL textures alive and those held by library entries.
  int64_t landTiles = 0;
  int64_t materialEntries = 0;
  int64_t expectedMaterialEntries = 0;
  int64_t glTextures = 0;
  int64_t materialTextures = 0;
  // The far field at the end (with the Horizon switch on; -1 otherwise): its tiles and the
  // memory they hold, and the most they held during the flight.
  int64_t farTiles = -1;
  int64_t farKiB = -1;
  int64_t farPeakKiB = -1;
  // Its chunks' texture atlases (counted in glTextures too) and the texture memory they ask
  // for.
  int64_t farAtlases = -1;
  int64_t farAtlasKiB = -1;
  // Where the flight ended: the camera position as the bar shows it ("%.3f,%.3f,%.3f").
  std::string cameraPosition;
};

// The one line --autopilot prints.
std::string FormatAutopilotReport(const FrameStatistics& stats, const AutopilotFigures& figures);

}  // namespace nesoria
