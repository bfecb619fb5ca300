// The measurement harness: what --screenshot and --autopilot ask of a run, watched frame by
// frame. A screenshot run saves the picture after the chosen frame and ends; a timed flight
// keeps the frame times and ends after its seconds, then reports its figures in one line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "app/run/frame_statistics.h"
#include "app/run/options.h"

namespace nesoria {

class Screenshots;
class World;

class RunGoal {
public:
  using Clock = std::chrono::steady_clock;

  // `terminate` ends the run; `err` hears of a screenshot that failed. All must outlive the
  // goal.
  RunGoal(const Options& options, Screenshots& screenshots, std::function<void()> terminate,
          std::ostream& err, Clock::time_point processStart);

  // Rendering has just been switched on: the next painted frame is the first.
  void Started();
  // A frame with the 3D view has been painted (before it is shown).
  void ViewPainted();

  bool Failed() const { return failed_; }
  // The screenshot asked for was saved (a run closed before its first ring has none).
  bool ScreenshotSaved() const { return screenshotSaved_; }
  const FrameStatistics& Statistics() const { return stats_; }
  double StartupMs() const { return startupMs_; }
  int64_t PeakAfterMinuteKiB() const { return peakAfterMinuteKiB_; }

private:
  // The picture is read back while the frame is painted, before it is shown.
  void ArmScreenshot();

  const Options& options_;
  Screenshots& screenshots_;
  std::function<void()> terminate_;
  std::ostream& err_;
  int64_t frames_ = 0;
  Clock::time_point processStart_;
  Clock::time_point first_{}, last_{};
  int64_t lastFaults_ = -1;  // the main thread's minor page faults at the last frame
  double startupMs_ = 0;
  int64_t peakAfterMinuteKiB_ = -1;
  FrameStatistics stats_;
  bool failed_ = false;
  bool screenshotSaved_ = false;
};

// What the flight leaves behind, read before the landscape is freed: land tiles, material
// library entries (a land tile's must have gone with it), OpenGL textures alive (none may
// outlive its material) and where the camera ended.
void CountWhatIsHeld(World& world, AutopilotFigures& figures);

}  // namespace nesoria
