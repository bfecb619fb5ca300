// The timer's clock: the steady clock the program reads and waits on.
#include "platform/jobs/timer_clock.h"

namespace nesoria {

namespace {

class SteadyClock final : public TimerClock {
public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 std::optional<TimePoint> deadline, const std::function<bool()>& stop) override {
    if (deadline)
      wake.wait_until(lock, *deadline, stop);
    else
      wake.wait(lock, stop);
  }
};

}  // namespace

TimerClock& SteadyTimerClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace nesoria
