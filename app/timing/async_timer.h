// A timer whose event fires on the main thread at a fixed interval in milliseconds. A worker
// thread measures time with a monotonic high-resolution clock and hands each tick to the main
// thread through a MainThreadQueue, waiting until the handler has run, so handler calls never
// overlap and never queue up. Scheduling: the next tick is due one interval after this one was
// released; if the handler ran past that moment, one interval after it returned. Missed ticks
// are dropped, never caught up in a burst. The thread reads the time and waits through a
// TimerClock: the steady clock in the program, a clock of the test's own in tests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "app/timing/main_thread_queue.h"
#include "platform/jobs/timer_clock.h"

namespace nesoria {

inline constexpr uint16_t cDEFAULT_TIMER_INTERVAL = 1000;  // milliseconds

using NotifyEvent = std::function<void()>;

class AsyncTimer {
public:
  // Ticks are handed over through `queue`, and the thread measures time and waits with
  // `clock`; both must outlive the timer. Disabled, interval cDEFAULT_TIMER_INTERVAL. The
  // thread starts with the first enabling.
  explicit AsyncTimer(MainThreadQueue& queue, TimerClock& clock = SteadyTimerClock());
  // Disables the timer, ends its thread and waits for it on the calling (main) thread while
  // serving any tick it has handed over, so neither side can block the other. That tick finds
  // the timer disabled: no handler runs once the destructor has started.
  ~AsyncTimer();
  AsyncTimer(const AsyncTimer&) = delete;
  AsyncTimer& operator=(const AsyncTimer&) = delete;

  // Main thread. Enabling resumes the thread only if the interval is above 0; disabling
  // suspends it. A tick already handed over when the timer is disabled does nothing.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Milliseconds between ticks; read afresh at each scheduling, so a change applies from the
  // next tick on. Neither suspends nor resumes the thread: 0 while it runs makes ticks follow
  // each other as fast as the main thread accepts them.
  uint16_t Interval() const { return interval_.load(std::memory_order_relaxed); }
  void SetInterval(uint16_t value) { interval_.store(value, std::memory_order_relaxed); }
  const NotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(NotifyEvent handler) { onTimer_ = std::move(handler); }

  // Main thread: calls OnTimer if the timer is enabled and a handler is assigned.
  void DoTimer();

private:
  void Resume();
  void Suspend();
  void Execute();

  MainThreadQueue& queue_;
  TimerClock& clock_;
  bool enabled_ = false;  // main thread only
  NotifyEvent onTimer_;
  std::atomic<uint16_t> interval_{cDEFAULT_TIMER_INTERVAL};

  std::mutex mutex_;
  std::condition_variable wake_;
  bool suspended_ = true;   // guarded by mutex_
  bool terminate_ = false;  // guarded by mutex_
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace nesoria
