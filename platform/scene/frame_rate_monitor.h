// Frames per second as the viewer reports it: frames counted since the last reset, divided by
// the time since then. The clock is injectable so tests need not wait.
#pragma once

#include <cstdint>
#include <functional>

namespace nesoria {

class FrameRateMonitor {
public:
  // Seconds of a monotonic clock.
  using Clock = std::function<double()>;

  // Uses the performance counter of platform/clock.h unless given another clock; starts reset.
  explicit FrameRateMonitor(Clock clock = {});

  // Counts one drawn frame.
  void CountFrame() { ++frames_; }
  // Starts a new measurement now.
  void Reset();
  // Frames since the last reset per second since then; 0 before any time has passed.
  double FramesPerSecond() const;
  int64_t Frames() const { return frames_; }

private:
  Clock clock_;
  double start_ = 0;
  int64_t frames_ = 0;
};

}  // namespace nesoria
