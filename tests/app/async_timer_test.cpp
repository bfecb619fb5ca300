// Tests of the main thread's queue and the asynchronous timer, on a clock the test moves.
#include "app/timing/async_timer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

TEST(MainThreadQueue, RunsTheCallOnTheServingThreadAndReleasesTheWorker) {
  MainThreadQueue queue;
  std::thread::id ranOn;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    queue.RunAndWait([&] { ranOn = std::this_thread::get_id(); });
    returned = true;
  });
  while (!queue.HasPending())
    std::this_thread::yield();
  EXPECT_FALSE(returned);  // blocked until served
  EXPECT_EQ(queue.ServePending(), 1);
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainThreadQueue, AThrowingCallReachesTheServerAndStillReleasesItsWorker) {
  MainThreadQueue queue;
  std::thread worker([&] { queue.RunAndWait([] { throw std::runtime_error("boom"); }); });
  while (!queue.HasPending())
    std::this_thread::yield();
  EXPECT_THROW(queue.ServePending(), std::runtime_error);
  worker.join();  // would hang if the worker were not released
}

TEST(MainThreadQueue, TheWakerIsCalledForEachHandOver) {
  std::atomic<int> wakes{0};
  MainThreadQueue queue([&] { ++wakes; });
  std::thread worker([&] {
    queue.RunAndWait([] {});
    queue.RunAndWait([] {});
  });
  int served = 0;
  while (served < 2)
    served += queue.WaitAndServe(Clock::now() + milliseconds(50));
  worker.join();
  EXPECT_EQ(wakes, 2);
}

// Time as the timer's thread sees it in these tests. It passes only when the thread waits for a
// tick (the clock jumps to the tick's moment at once) or when a handler works (Advance), so the
// schedule comes out exact and the same on any machine, however busy. A frozen clock never
// jumps: a wait for a tick then lasts until the timer is disabled or destroyed.
class FakeClock final : public TimerClock {
public:
  explicit FakeClock(bool frozen = false) : frozen_(frozen) {}

  TimePoint Now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void Advance(milliseconds d) {
    std::lock_guard lock(mutex_);
    now_ += d;
  }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 std::optional<TimePoint> deadline, const std::function<bool()>& stop) override {
    if (stop()) return;
    if (deadline && !frozen_) {
      std::lock_guard own(mutex_);
      now_ = std::max(now_, *deadline);
      return;
    }
    SetWaiting(true);
    wake.wait(lock, stop);
    SetWaiting(false);
  }
  // Whether the thread now waits for something only the timer's owner can change (enabling,
  // disabling, destroying): no tick can come before that.
  bool ThreadWaits() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  // Milliseconds since the clock's start.
  int64_t Ms(TimePoint t) const {
    return std::chrono::duration_cast<milliseconds>(t - TimePoint{}).count();
  }

private:
  void SetWaiting(bool value) {
    std::lock_guard lock(mutex_);
    waiting_ = value;
  }

  const bool frozen_;
  std::mutex mutex_;
  TimePoint now_{};
  bool waiting_ = false;
};

// The limit only ends a hang; nothing in these tests is timed by it.
constexpr auto cHangLimit = 60s;

// The program's main loop, played by the test thread: serves the timer's hand-overs until
// `done()`. False if that never happened.
[[nodiscard]] bool ServeUntil(MainThreadQueue& queue, const std::function<bool()>& done) {
  const Clock::time_point limit = Clock::now() + cHangLimit;
  while (!done()) {
    if (Clock::now() > limit) return false;
    queue.WaitAndServe(Clock::now() + 5ms);
  }
  return true;
}

// A main thread that is busy elsewhere: waits for `done()` without serving anything.
[[nodiscard]] bool WaitWithoutServing(const std::function<bool()>& done) {
  const Clock::time_point limit = Clock::now() + cHangLimit;
  while (!done()) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Records when each handler call started and ended on the fake clock, and that none overlapped.
struct Recorder {
  explicit Recorder(FakeClock& clock) : clock(clock) {}
  FakeClock& clock;
  std::vector<int64_t> starts, ends;  // ms
  bool inside = false;
  bool overlapped = false;
  void Run(milliseconds work) {
    overlapped |= inside;
    inside = true;
    starts.push_back(clock.Ms(clock.Now()));
    clock.Advance(work);
    ends.push_back(clock.Ms(clock.Now()));
    inside = false;
  }
  size_t Calls() const { return starts.size(); }
};

TEST(AsyncTimer, DefaultsAndNoThreadUntilEnabled) {
  MainThreadQueue queue;
  AsyncTimer timer(queue);
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), cDEFAULT_TIMER_INTERVAL);
  EXPECT_EQ(cDEFAULT_TIMER_INTERVAL, 1000);
  int calls = 0;
  timer.SetOnTimer([&] { ++calls; });
  timer.DoTimer();  // disabled: nothing
  EXPECT_EQ(calls, 0);
}

// The next tick is due one interval after the previous one was released; a handler that ran
// past that moment pushes it to one interval after its return, and the ticks it missed are
// dropped, not delivered in a burst.
TEST(AsyncTimer, TicksComeOneIntervalAfterTheReleaseOrAfterASlowHandlerReturned) {
  const struct {
    int workMs;
    int releaseToReleaseMs;  // with an interval of 10 ms
  } cases[] = {{0, 10}, {4, 10}, {9, 10}, {10, 20}, {30, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE("a handler of " + std::to_string(c.workMs) + " ms");
    MainThreadQueue queue;
    FakeClock clock;
    Recorder rec(clock);
    AsyncTimer timer(queue, clock);
    timer.SetInterval(10);
    timer.SetOnTimer([&] { rec.Run(milliseconds(c.workMs)); });
    timer.SetEnabled(true);
    ASSERT_TRUE(ServeUntil(queue, [&] { return rec.Calls() == 6; }));
    timer.SetEnabled(false);

    EXPECT_FALSE(rec.overlapped);
    EXPECT_EQ(rec.starts[0], 10);  // one interval after enabling
    for (size_t i = 1; i < rec.Calls(); ++i) {
      EXPECT_EQ(rec.starts[i] - rec.starts[i - 1], c.releaseToReleaseMs) << "tick " << i;
    }
  }
}

TEST(AsyncTimer, DisablingInsideTheHandlerStopsTicksUntilEnabledAgain) {
  MainThreadQueue queue;
  FakeClock clock;
  Recorder rec(clock);
  AsyncTimer timer(queue, clock);
  timer.SetInterval(2);
  timer.SetOnTimer([&] {
    rec.Run(0ms);
    timer.SetEnabled(false);
  });
  timer.SetEnabled(true);
  // The thread settles down without handing over another tick.
  ASSERT_TRUE(ServeUntil(queue, [&] { return clock.ThreadWaits(); }));
  EXPECT_FALSE(queue.HasPending());
  EXPECT_EQ(rec.Calls(), 1u);

  timer.SetEnabled(true);
  ASSERT_TRUE(ServeUntil(queue, [&] { return clock.ThreadWaits() && rec.Calls() >= 2; }));
  EXPECT_EQ(rec.Calls(), 2u);
  EXPECT_EQ(rec.starts, (std::vector<int64_t>{2, 4}));
}

TEST(AsyncTimer, ANewIntervalAppliesFromTheNextTick) {
  MainThreadQueue queue;
  FakeClock clock;
  Recorder rec(clock);
  AsyncTimer timer(queue, clock);
  timer.SetInterval(5);
  timer.SetOnTimer([&] {
    rec.Run(1ms);
    if (rec.Calls() == 3) timer.SetInterval(60);
  });
  timer.SetEnabled(true);
  ASSERT_TRUE(ServeUntil(queue, [&] { return rec.Calls() == 5; }));
  timer.SetEnabled(false);
  EXPECT_EQ(rec.starts, (std::vector<int64_t>{5, 10, 15, 75, 135}));
}

// Enabled with an interval of 0 the timer stays suspended, and setting an interval does not
// wake it; enabling it again does. An interval of 0 set while it runs makes each tick follow
// the previous handler's return at once.
TEST(AsyncTimer, AnIntervalOfZero) {
  MainThreadQueue queue;
  FakeClock clock;
  Recorder rec(clock);
  AsyncTimer timer(queue, clock);
  timer.SetOnTimer([&] {
    rec.Run(3ms);
    if (rec.Calls() == 2) timer.SetInterval(0);
  });
  timer.SetInterval(0);
  timer.SetEnabled(true);
  EXPECT_FALSE(queue.HasPending());
  clock.Advance(1000ms);
  timer.SetInterval(10);
  EXPECT_FALSE(queue.HasPending());
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  ASSERT_TRUE(ServeUntil(queue, [&] { return rec.Calls() == 5; }));
  timer.SetEnabled(false);
  // Nothing ran before the second enabling: the first tick is one interval after it.
  EXPECT_EQ(rec.starts, (std::vector<int64_t>{1010, 1020, 1023, 1026, 1029}));
}

// The thread may be blocked in a hand-over that nobody serves, waiting for its next tick, or
// suspended when the timer is destroyed. The destructor must end it each time (serving the
// hand-over, or the two threads would wait for each other for good) without running the handler.
TEST(AsyncTimer, DestroyingATimerEndsItsThreadWithoutRunningTheHandler) {
  enum class Where { InAHandOver, WaitingForItsTick, Suspended };
  const struct {
    const char* label;
    Where where;
  } cases[] = {{"blocked in a hand-over nobody serves", Where::InAHandOver},
               {"waiting for its next tick", Where::WaitingForItsTick},
               {"suspended", Where::Suspended}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MainThreadQueue queue;
    FakeClock clock(/*frozen=*/c.where == Where::WaitingForItsTick);
    bool destroying = false;
    int calls = 0, callsDuringDestruction = 0;
    auto timer = std::make_unique<AsyncTimer>(queue, clock);
    timer->SetInterval(1);
    timer->SetOnTimer([&] {
      ++calls;
      callsDuringDestruction += destroying;
    });
    timer->SetEnabled(true);
    switch (c.where) {
      case Where::InAHandOver:
        ASSERT_TRUE(WaitWithoutServing([&] { return queue.HasPending(); }));
        break;
      case Where::WaitingForItsTick:
        ASSERT_TRUE(ServeUntil(queue, [&] { return clock.ThreadWaits(); }));
        break;
      case Where::Suspended:
        ASSERT_TRUE(ServeUntil(queue, [&] { return calls == 1; }));
        timer->SetEnabled(false);
        ASSERT_TRUE(ServeUntil(queue, [&] { return clock.ThreadWaits(); }));
        break;
    }
    // A destructor that left the thread waiting would never return: end the run then.
    std::atomic<bool> destroyed{false};
    std::thread watchdog([&] {
      if (!WaitWithoutServing([&] { return destroyed.load(); })) {
        std::fputs("the timer's destructor did not end its thread\n", stderr);
        std::abort();
      }
    });
    destroying = true;
    timer.reset();
    destroyed = true;
    watchdog.join();
    EXPECT_EQ(callsDuringDestruction, 0);
    EXPECT_FALSE(queue.HasPending());
  }
}

}  // namespace
}  // namespace nesoria
