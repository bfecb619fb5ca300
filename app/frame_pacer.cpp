/*
 * Decides when the next frame may start and how long the loop may sleep before it. FrameStarted
 * moves one due time forward, and FrameDue and WaitTime read it. FrameShown judges from the length
 * of the swaps whether that due time or the driver sets the pace.
 */
#include "app/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace nesoria {

namespace {
// Swaps in a row that must block before the driver is believed to sync.
constexpr int cBlockedSwapsForDriverPacing = 4;
}  // namespace

FramePacer::FramePacer(double refreshHz, bool paced, std::function<TimePoint()> now)
    : paced_(paced), now_(now ? std::move(now) : std::function<TimePoint()>(Clock::now)) {
  if (!(refreshHz > 0) || !std::isfinite(refreshHz)) refreshHz = cDefaultRefreshHz;
  period_ = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / refreshHz));
}

bool FramePacer::FrameDue() const {
  if (stopped_) return false;
  if (!paced_ || driverPaces_) return true;
  return now_() >= due_;
}

void FramePacer::FrameStarted() {
  const TimePoint now = now_();
  // With a 16 ms period and a frame due at 100, a start at 103 makes the next one due at 116, so
  // small delays do not add up; a start at 120 gives 136.
  due_ += period_;
  if (due_ <= now) due_ = now + period_;
}

void FramePacer::FrameShown(TimePoint swapStart, TimePoint swapEnd) {
  if (!paced_) return;
  if (swapEnd - swapStart >= period_ / 4) {
    if (++blockedSwaps_ >= cBlockedSwapsForDriverPacing) driverPaces_ = true;
  } else {
    blockedSwaps_ = 0;
    if (driverPaces_) {
      // Ours from here on, one period after this frame's swap.
      driverPaces_ = false;
      due_ = swapStart + period_;
    }
  }
}

FramePacer::Duration FramePacer::WaitTime(bool frameWaiting, TimePoint otherDeadline) const {
  const TimePoint now = now_();
  TimePoint until = otherDeadline;
  if (frameWaiting && !stopped_) {
    // While the driver paces or pacing is off, due_ may lie ahead and must not delay the frame.
    if (FrameDue()) return Duration::zero();
    until = std::min(until, due_);
  }
  return std::max(Duration::zero(), until - now);
}

}  // namespace nesoria
