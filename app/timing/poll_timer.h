// A timer on the main thread that the main loop and the message pump look at whenever they
// run: its handler runs when the interval has passed since the last run (or since Start).
// Late runs are not caught up. The program's 500 ms status line runs on one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace nesoria {

class PollTimer {
public:
  using Clock = std::chrono::steady_clock;

  PollTimer(uint32_t intervalMs, std::function<void()> handler)
      : interval_(std::chrono::milliseconds(intervalMs)), handler_(std::move(handler)) {}

  // Counts the first interval from `now` and enables the timer.
  void Start(Clock::time_point now) {
    next_ = now + interval_;
    enabled_ = true;
  }
  void Stop() { enabled_ = false; }
  bool Enabled() const { return enabled_; }
  // When the handler is due next (meaningful while enabled).
  Clock::time_point NextDue() const { return next_; }

  // Runs the handler if it is due; returns whether it ran. The next run is due one interval
  // after this one.
  bool Poll(Clock::time_point now) {
    if (!enabled_ || now < next_) return false;
    next_ = now + interval_;
    if (handler_) handler_();
    return true;
  }

private:
  Clock::duration interval_;
  std::function<void()> handler_;
  Clock::time_point next_{};
  bool enabled_ = false;
};

}  // namespace nesoria
