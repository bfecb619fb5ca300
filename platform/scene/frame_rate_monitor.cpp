// Frames per second: frames counted since the last reset over the time since then.
#include "platform/scene/frame_rate_monitor.h"

#include "platform/jobs/clock.h"

namespace nesoria {

namespace {
double PerformanceSeconds() {
  return double(PerformanceCounter()) / double(PerformanceFrequency());
}
}  // namespace

FrameRateMonitor::FrameRateMonitor(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(PerformanceSeconds)) {
  Reset();
}

void FrameRateMonitor::Reset() {
  start_ = clock_();
  frames_ = 0;
}

double FrameRateMonitor::FramesPerSecond() const {
  const double elapsed = clock_() - start_;
  return elapsed > 0 ? double(frames_) / elapsed : 0.0;
}

}  // namespace nesoria
