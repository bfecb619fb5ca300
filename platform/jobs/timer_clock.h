// What the asynchronous timer's thread reads the time with and waits on. The program uses the
// monotonic steady clock (SteadyTimerClock()); a test gives the timer a clock of its own and so
// decides when time passes, which makes the timer's schedule exact and repeatable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace nesoria {

class TimerClock {
public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~TimerClock() = default;

  // The current time; never goes back. Called from the timer's thread.
  virtual TimePoint Now() = 0;
  // Blocks on `wake`, whose mutex `lock` holds, until `stop()` is true or, when `deadline` is
  // given, this clock has reached it. `stop` is evaluated with the lock held; whoever makes it
  // true notifies `wake`. Returns with the lock held.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                         std::optional<TimePoint> deadline, const std::function<bool()>& stop) = 0;
};

// The steady clock and real waits; one instance serves every timer.
TimerClock& SteadyTimerClock();

}  // namespace nesoria
