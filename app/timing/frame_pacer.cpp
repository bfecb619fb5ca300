// The frame pacer: holds frames to the display's refresh rate where the swap does not.
#include "app/timing/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace nesoria {

FramePacer::FramePacer(double refreshHz, bool paced, std::function<TimePoint()> now)
    : paced_(paced), now_(now ? std::move(now) : std::function<TimePoint()>(Clock::now)) {
  // The negated comparison also catches NaN, which fails every ordering test; infinity needs the
  // second check, as it would make the period zero.
  if (!(refreshHz > 0) || !std::isfinite(refreshHz)) refreshHz = cDefaultRefreshHz;
  period_ =
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(cPeriodShare / refreshHz));
}

bool FramePacer::FrameDue() const {
  if (stopped_) return false;
  return !paced_ || now_() >= due_;
}

void FramePacer::FrameStarted() {
  const TimePoint now = now_();
  // With a 10 ms period and a frame due at 100, a start at 104 makes the next due at 110, while a
  // start at 115 finds 110 already past and gives 125.
  due_ += period_;
  if (due_ <= now) due_ = now + period_;
}

FramePacer::Duration FramePacer::WaitTime(bool frameWaiting, TimePoint otherDeadline) const {
  const TimePoint now = now_();
  TimePoint until = otherDeadline;
  if (frameWaiting && !stopped_) {
    if (FrameDue()) return Duration::zero();
    until = std::min(until, due_);
  }
  return std::max(Duration::zero(), until - now);
}

}  // namespace nesoria
