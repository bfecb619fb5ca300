#include "app/async_timer.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A fake main loop: the test thread serves hand-overs for a while, as the program's loop does.
void ServeFor(MainThreadQueue& queue, milliseconds duration) {
  const Clock::time_point end = Clock::now() + duration;
  while (Clock::now() < end)
    queue.WaitAndServe(std::min(end, Clock::now() + milliseconds(5)));
}

// Records when each handler call started and ended, and that none overlapped.
struct Recorder {
  std::vector<Clock::time_point> starts, ends;
  bool inside = false;
  bool overlapped = false;
  void Run(milliseconds work) {
    overlapped |= inside;
    inside = true;
    starts.push_back(Clock::now());
    std::this_thread::sleep_for(work);
    ends.push_back(Clock::now());
    inside = false;
  }
};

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

// A handler slower than the interval: the next tick comes one interval after it returned,
// and the missed ticks are dropped rather than delivered in a burst.
TEST(AsyncTimer, AfterASlowHandlerTheNextTickIsOneIntervalAfterItReturned) {
  MainThreadQueue queue;
  Recorder rec;
  AsyncTimer timer(queue);
  timer.SetInterval(10);
  timer.SetOnTimer([&] { rec.Run(milliseconds(30)); });
  timer.SetEnabled(true);
  ServeFor(queue, milliseconds(400));
  timer.SetEnabled(false);
  ServeFor(queue, milliseconds(20));  // a tick released just before disabling does nothing

  ASSERT_GE(rec.starts.size(), 4u);
  EXPECT_LE(rec.starts.size(), 400u / 40u + 1u);  // at most one tick per 30 + 10 ms
  EXPECT_FALSE(rec.overlapped);
  for (size_t i = 1; i < rec.starts.size(); ++i)
    EXPECT_GE(Ms(rec.starts[i] - rec.ends[i - 1]), 9.5) << "tick " << i;
}

// A handler faster than the interval: ticks are released every interval, measured from
// release to release, not from the handler's end (which would give 16 ms periods here).
TEST(AsyncTimer, AfterAFastHandlerTicksKeepTheirIntervalFromReleaseToRelease) {
  MainThreadQueue queue;
  Recorder rec;
  AsyncTimer timer(queue);
  timer.SetInterval(10);
  timer.SetOnTimer([&] { rec.Run(milliseconds(6)); });
  timer.SetEnabled(true);
  ServeFor(queue, milliseconds(600));
  timer.SetEnabled(false);

  EXPECT_FALSE(rec.overlapped);
  EXPECT_LE(rec.starts.size(), 61u);
  EXPECT_GE(rec.starts.size(), 45u) << "ticks were timed from the handler's end";
}

TEST(AsyncTimer, DisablingInsideTheHandlerStopsTicksUntilEnabledAgain) {
  MainThreadQueue queue;
  AsyncTimer timer(queue);
  timer.SetInterval(2);
  int calls = 0;
  timer.SetOnTimer([&] {
    ++calls;
    timer.SetEnabled(false);
  });
  timer.SetEnabled(true);
  ServeFor(queue, milliseconds(100));
  EXPECT_EQ(calls, 1);
  timer.SetEnabled(true);
  ServeFor(queue, milliseconds(100));
  EXPECT_EQ(calls, 2);
}

TEST(AsyncTimer, AnIntervalOfZeroLeavesAnEnabledTimerSuspended) {
  MainThreadQueue queue;
  AsyncTimer timer(queue);
  int calls = 0;
  timer.SetOnTimer([&] { ++calls; });
  timer.SetInterval(0);
  timer.SetEnabled(true);
  ServeFor(queue, milliseconds(50));
  EXPECT_EQ(calls, 0);
  // Setting the interval neither resumes nor suspends; enabling again does.
  timer.SetInterval(1);
  ServeFor(queue, milliseconds(30));
  EXPECT_EQ(calls, 0);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  ServeFor(queue, milliseconds(50));
  EXPECT_GT(calls, 0);
}

// The thread is blocked in a hand-over that nobody serves when the timer is destroyed: the
// destructor must serve it (or the two threads wait for each other for good) without running
// the handler.
TEST(AsyncTimer, DestroyingAnEnabledTimerEndsItsThreadWithoutRunningTheHandler) {
  MainThreadQueue queue;
  bool destroying = false;
  int callsDuringDestruction = 0;
  {
    AsyncTimer timer(queue);
    timer.SetInterval(1);
    timer.SetOnTimer([&] { callsDuringDestruction += destroying; });
    timer.SetEnabled(true);
    while (!queue.HasPending())
      std::this_thread::yield();
    destroying = true;
  }
  EXPECT_EQ(callsDuringDestruction, 0);
  EXPECT_FALSE(queue.HasPending());
}

TEST(AsyncTimer, ANewIntervalAppliesFromTheNextTick) {
  MainThreadQueue queue;
  Recorder rec;
  AsyncTimer timer(queue);
  timer.SetInterval(5);
  timer.SetOnTimer([&] {
    rec.Run(milliseconds(0));
    if (rec.starts.size() == 3) timer.SetInterval(60);
  });
  timer.SetEnabled(true);
  ServeFor(queue, milliseconds(250));
  timer.SetEnabled(false);
  ASSERT_GE(rec.starts.size(), 4u);
  EXPECT_LE(rec.starts.size(), 3u + 250u / 60u + 1u);
  EXPECT_GE(Ms(rec.starts[3] - rec.starts[2]), 59.0);
}

}  // namespace
}  // namespace nesoria
