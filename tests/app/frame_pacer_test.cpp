// Tests of the frame pacer on a fake clock, with and without working vertical sync.
#include "app/timing/frame_pacer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

using namespace std::chrono_literals;
using TimePoint = FramePacer::TimePoint;
using Duration = FramePacer::Duration;

// A clock that moves only when the test moves it.
struct FakeClock {
  TimePoint now = TimePoint{} + 100s;
  std::function<TimePoint()> Function() {
    return [this] { return now; };
  }
};

// The program's loop on the fake clock: wait as long as the pacer allows (the event wait ends
// there at the latest; the status line's timer is the other deadline, every 500 ms), then
// draw the waiting frame if it is due. Drawing takes `work(n)` for frame n, and `swap(t)` says
// when a swap begun at t returns. Returns when each frame started.
std::vector<TimePoint> RunLoop(FramePacer& pacer, FakeClock& clock, Duration span,
                               const std::function<Duration(int)>& work,
                               const std::function<TimePoint(TimePoint)>& swap) {
  std::vector<TimePoint> starts;
  const TimePoint end = clock.now + span;
  TimePoint statusDue = clock.now + 500ms;
  while (clock.now < end) {
    const TimePoint before = clock.now;
    const Duration wait = pacer.WaitTime(true, statusDue);
    EXPECT_GE(wait, Duration::zero());
    EXPECT_LE(before + wait, std::max(statusDue, before)) << "slept past the status line";
    clock.now += wait;
    const bool atStatus = clock.now >= statusDue;
    if (atStatus) statusDue = clock.now + 500ms;
    if (!pacer.FrameDue()) {
      // The wait may end with no frame due only at the other deadline.
      if (!atStatus) {
        ADD_FAILURE() << "the wait ended before anything was due";
        clock.now += 1ms;
      }
      continue;
    }
    starts.push_back(clock.now);
    pacer.FrameStarted();
    clock.now += work(int(starts.size()));
    clock.now = swap(clock.now);
  }
  return starts;
}

TEST(FramePacer, WithoutVerticalSyncFramesComeAtTheRefreshRateAndNeverInABurst) {
  FakeClock clock;
  FramePacer pacer(60, true, clock.Function());
  EXPECT_NEAR(std::chrono::duration<double>(pacer.Period()).count(), 0.99 / 60, 1e-9);
  // Frames of 2 to 9 ms, one of 300 ms (a land tile); the swap returns at once.
  const auto work = [](int n) {
    return n == 200 ? Duration(300ms) : Duration(2ms + (n % 8) * 1ms);
  };
  const std::vector<TimePoint> starts =
      RunLoop(pacer, clock, 10s, work, [](TimePoint t) { return t + 300us; });
  // Ten seconds at 60 Hz (a hundredth more), less the slow frame's 300 ms.
  EXPECT_LE(starts.size(), 607u);
  EXPECT_GE(starts.size(), 585u);
  // Frames start at least a period apart, also right after the slow one...
  for (size_t i = 1; i < starts.size(); ++i)
    EXPECT_GE(starts[i] - starts[i - 1], pacer.Period()) << "frame " << i;
  // ...so any 500 ms (the caption's window) holds at most 31 of them.
  for (size_t i = 0; i + 31 < starts.size(); ++i)
    EXPECT_GT(starts[i + 31] - starts[i], 500ms) << "burst at frame " << i;
}

TEST(FramePacer, WhereVerticalSyncWorksItAlonePacesAndNoRefreshIsMissed) {
  // The display refreshes at the 60 Hz it says, or at what it rounds to 60 (59.94 Hz, or
  // 60.4 Hz: a pacer of exactly 60 Hz would miss a refresh every 150 frames there); a swap
  // returns at the first refresh after it began. Frames take 4 to 11 ms.
  for (double trueHz : {60.0, 59.94, 60.4}) {
    SCOPED_TRACE(trueHz);
    FakeClock clock;
    const TimePoint origin = clock.now;
    const Duration refresh =
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / trueHz));
    FramePacer pacer(60, true, clock.Function());
    const auto vsync = [&](TimePoint t) { return origin + refresh * ((t - origin) / refresh + 1); };
    const std::vector<TimePoint> starts = RunLoop(
        pacer, clock, 20s, [](int n) { return Duration(4ms + (n % 8) * 1ms); }, vsync);
    // Every frame starts one refresh after the one before: none shown twice.
    for (size_t i = 2; i < starts.size(); ++i)
      EXPECT_LT(starts[i] - starts[i - 1], refresh + 1ms) << "a refresh missed at frame " << i;
  }
}

TEST(FramePacer, TheWaitEndsAtTheNextFrameOrTheOtherDeadlineWhicheverComesFirst) {
  FakeClock clock;
  FramePacer pacer(49.5, true, clock.Function());  // a period of 20 ms
  ASSERT_EQ(std::chrono::round<std::chrono::microseconds>(pacer.Period()), 20000us);
  pacer.FrameStarted();  // the first frame, due at once
  const TimePoint started = clock.now;
  const struct {
    Duration elapsed;
    bool frameWaiting;
    Duration otherIn;  // from the new now
    Duration wait;
  } cases[] = {
      {0ms, true, 500ms, 20ms},    // the next frame first
      {5ms, true, 500ms, 15ms},    // counted from now
      {5ms, true, 4ms, 4ms},       // the other deadline first
      {5ms, false, 300ms, 300ms},  // no frame waiting: only the other deadline counts
      {25ms, true, 500ms, 0ms},    // late: at once
      {5ms, true, -3ms, 0ms},      // a deadline already past: at once
  };
  for (const auto& c : cases) {
    clock.now = started + c.elapsed;
    EXPECT_EQ(std::chrono::round<std::chrono::microseconds>(
                  pacer.WaitTime(c.frameWaiting, clock.now + c.otherIn)),
              std::chrono::round<std::chrono::microseconds>(c.wait))
        << "after " << c.elapsed.count();
    EXPECT_EQ(pacer.FrameDue(), c.elapsed >= 20ms);
  }
}

TEST(FramePacer, NothingIsDueWhileStoppedAndTheViewComesBackAtOnce) {
  FakeClock clock;
  FramePacer pacer(60, true, clock.Function());
  pacer.FrameStarted();
  pacer.SetStopped(true);  // minimised
  for (int i = 0; i < 100; ++i) {
    clock.now += 100ms;
    EXPECT_FALSE(pacer.FrameDue());
    // The loop waits for its other deadline (the status line), not for a frame.
    EXPECT_EQ(pacer.WaitTime(true, clock.now + 400ms), Duration(400ms));
  }
  pacer.SetStopped(false);  // restored
  EXPECT_TRUE(pacer.FrameDue());
  EXPECT_EQ(pacer.WaitTime(true, clock.now + 400ms), Duration::zero());
}

TEST(FramePacer, UnpacedEveryFrameIsDueAndAnUnknownRefreshRateIsSixtyHertz) {
  FakeClock clock;
  FramePacer unpaced(60, false, clock.Function());
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(unpaced.FrameDue());
    unpaced.FrameStarted();
    clock.now += 1ms;
    EXPECT_EQ(unpaced.WaitTime(true, clock.now + 1s), Duration::zero());
  }
  for (double unknown : {0.0, -1.0, std::nan("")})
    EXPECT_EQ(FramePacer(unknown, true).Period(), FramePacer(60, true).Period());
  EXPECT_EQ(std::chrono::round<std::chrono::microseconds>(FramePacer(75, true).Period()), 13200us);
}

}  // namespace
}  // namespace nesoria
