// When the frame loop may draw its next frame. Interactive runs swap with vertical sync, but
// some drivers (Mesa under Xvfb among them) return from the swap at once whatever the swap
// interval; there the pacer holds frames to the display's refresh rate, so a window standing
// still does not burn a core drawing frames nobody can see. While the window is minimised or
// has no area, no frame is due at all. Flight is timed by the clock, not by the frame count,
// so pacing changes how often the view is drawn, never how fast the camera flies.
//
// The pacer's period is a hair (1 %) shorter than the refresh period. Where vertical sync
// works, the pacer is then never the one that waits: a frame starts as soon as the swap
// before it returns, and the two never beat against each other (a pacer slower than the
// display would now and then miss a refresh and show a frame twice). Where it does not work,
// frames come at most 1 % faster than the display shows them. Due times are kept in step,
// one period apart, so a frame that started late does not shift the ones after it; but a
// frame more than a period late is not caught up with a burst.
//
// The loop asks how long it may wait for window events (WaitTime, never past the next
// frame's due time or the loop's other deadline) and serves a waiting frame once FrameDue
// says so. Unpaced runs (measurements) have every frame due at once. The clock is injected,
// so the schedule is tested without waiting.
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
  // The pacer's period as a share of the refresh period.
  static constexpr double cPeriodShare = 0.99;

  // `refreshHz` not positive and finite means unknown: cDefaultRefreshHz. Unpaced (`paced`
  // false), every frame is due at once. `now` is the clock (steady_clock::now by default).
  FramePacer(double refreshHz, bool paced, std::function<TimePoint()> now = {});

  bool Paced() const { return paced_; }
  // The time between two frames' due times: cPeriodShare of a refresh period.
  Duration Period() const { return period_; }

  // Minimised or without area: no frame is due until this is false again.
  bool Stopped() const { return stopped_; }
  void SetStopped(bool stopped) { stopped_ = stopped; }

  // Whether a frame may start now.
  bool FrameDue() const;
  // A due frame starts now: the next one is due one period after this one was due, or one
  // period from now when this one started more than a period late.
  void FrameStarted();

  // How long the loop may wait from now for window events: not past `otherDeadline`, and, with
  // a frame waiting to be drawn, not past the moment it is due. Zero when something is due.
  Duration WaitTime(bool frameWaiting, TimePoint otherDeadline) const;

private:
  bool paced_;
  Duration period_;
  std::function<TimePoint()> now_;
  TimePoint due_{};  // the first frame is due at once
  bool stopped_ = false;
};

}  // namespace nesoria
