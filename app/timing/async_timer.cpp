// The asynchronous timer: a worker thread's ticks, each run on the main thread in turn.
#include "app/timing/async_timer.h"

#include <chrono>

namespace nesoria {

AsyncTimer::AsyncTimer(MainThreadQueue& queue, TimerClock& clock) : queue_(queue), clock_(clock) {}

AsyncTimer::~AsyncTimer() {
  enabled_ = false;
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    terminate_ = true;
  }
  wake_.notify_all();
  // The thread may be blocked in a hand-over right now; serve it until the thread has ended.
  queue_.ServeUntil([this] { return finished_.load(); });
  thread_.join();
}

void AsyncTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (value) {
    if (Interval() > 0) Resume();
  } else {
    Suspend();
  }
}

void AsyncTimer::DoTimer() {
  if (enabled_ && onTimer_) onTimer_();
}

void AsyncTimer::Resume() {
  {
    std::lock_guard lock(mutex_);
    suspended_ = false;
  }
  if (!thread_.joinable())
    thread_ = std::thread([this] { Execute(); });
  else
    wake_.notify_all();
}

void AsyncTimer::Suspend() {
  std::lock_guard lock(mutex_);
  // Needs no wake-up: a worker waiting for its tick finds the flag when the time comes and goes on
  // waiting for `resumed`.
  suspended_ = true;
}

void AsyncTimer::Execute() {
  using TimePoint = TimerClock::TimePoint;
  const auto interval = [this] { return std::chrono::milliseconds(Interval()); };
  const std::function<bool()> resumed = [this] { return terminate_ || !suspended_; };
  const std::function<bool()> suspendedAgain = [this] { return terminate_ || suspended_; };

  std::unique_lock lock(mutex_);
  TimePoint lastTick = clock_.Now();
  TimePoint nextTick = lastTick + interval();
  while (!terminate_) {
    // Wait until the tick is due, staying put while suspended.
    for (;;) {
      clock_.WaitUntil(lock, wake_, std::nullopt, resumed);
      if (terminate_) break;
      lastTick = clock_.Now();
      // Suspension does not move nextTick, so a tick that fell due meanwhile fires at once on
      // resuming.
      if (lastTick >= nextTick) break;
      clock_.WaitUntil(lock, wake_, nextTick, suspendedAgain);
    }
    if (terminate_) break;

    // The handler may call SetEnabled, which locks mutex_; holding it across the hand-over would
    // block both threads.
    lock.unlock();
    queue_.RunAndWait([this] { DoTimer(); });
    lock.lock();

    const TimePoint curTick = clock_.Now();
    nextTick = lastTick + interval();
    // At an interval of 100, a tick released at 0 whose handler returns at 60 is followed at 100;
    // one returning at 130, at 230.
    if (nextTick <= curTick) nextTick = curTick + interval();
  }
  lock.unlock();
  // Set before Notify, so the destructor's wait finds its condition true when woken.
  finished_.store(true);
  queue_.Notify();
}

}  // namespace nesoria
