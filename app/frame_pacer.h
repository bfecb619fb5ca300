// When the frame loop may draw its next frame. Interactive runs swap with vertical sync, but
// some drivers (Mesa under Xvfb among them) return from the swap at once whatever the swap
// interval; there the pacer holds frames to the display's refresh rate, so a window standing
// still does not burn a core drawing frames nobody can see. While the window is minimised or
// has no area, no frame is due at all. Flight is timed by the clock, not by the frame count,
// so pacing changes how often the view is drawn, never how fast the camera flies.
//
// The loop asks how long it may wait for window events (WaitTime, never past the next
// frame's due time or the loop's other deadline), serves a waiting frame once FrameDue says
// so, and reports the frame's swap (FrameShown). Unpaced runs (measurements) have every
// frame due at once. The clock is injected, so the schedule is tested without waiting.
//
// Vertical sync at work shows itself in swaps that block: four swaps in a row that each took
// a quarter of a refresh period or more hand the pacing to the driver (the next frame is due
// as soon as the swap returns); one quick swap takes it back. Two pacers, the driver's and
// ours, would otherwise beat against each other and drop frames.
#pragma once

#include <chrono>
#include <functional>

namespace nesoria {

class FramePacer {
public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;
  using Duration = Clock::duration;
  // The refresh rate used when the display does not tell its own.
  static constexpr double cDefaultRefreshHz = 60.0;

  // `refreshHz` not positive and finite means unknown: cDefaultRefreshHz. Unpaced (`paced`
  // false), every frame is due at once. `now` is the clock (steady_clock::now by default).
  FramePacer(double refreshHz, bool paced, std::function<TimePoint()> now = {});

  bool Paced() const { return paced_; }
  // One refresh period.
  Duration Period() const { return period_; }

  // Minimised or without area: no frame is due until this is false again.
  bool Stopped() const { return stopped_; }
  void SetStopped(bool stopped) { stopped_ = stopped; }

  // Whether a frame may start now.
  bool FrameDue() const;
  // A due frame starts now: the next one is due one period after this one was due, or one
  // period from now when this one started more than a period late (no burst to catch up).
  void FrameStarted();
  // The frame's picture was swapped to the display, the swap beginning at `swapStart` and
  // returning at `swapEnd`.
  void FrameShown(TimePoint swapStart, TimePoint swapEnd);
  // Whether the driver's vertical sync paces the frames now (see above).
  bool DriverPaces() const { return driverPaces_; }

  // How long the loop may wait from now for window events: not past `otherDeadline`, and, with
  // a frame waiting to be drawn, not past the moment it is due. Zero when something is due.
  Duration WaitTime(bool frameWaiting, TimePoint otherDeadline) const;

private:
  bool paced_;
  Duration period_;
  std::function<TimePoint()> now_;
  TimePoint due_{};  // the first frame is due at once
  bool stopped_ = false;
  // Until a quick swap shows otherwise, the driver is trusted to pace (an unpaced first frame
  // or two cost nothing, and a driver that syncs is never fought).
  bool driverPaces_ = true;
  int blockedSwaps_ = 0;
};

}  // namespace nesoria
