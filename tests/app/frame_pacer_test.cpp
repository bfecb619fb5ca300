#include "app/frame_pacer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

using namespace std::chrono_literals;
using TimePoint = FramePacer::TimePoint;

// A clock that moves only when the test moves it.
struct FakeClock {
  TimePoint now = TimePoint{} + 100s;
  std::function<TimePoint()> Function() {
    return [this] { return now; };
  }
};

// The loop as the program runs it, on the fake clock: wait as long as the pacer allows (the
// event wait ends there at the latest), then draw a waiting frame if it is due, the frame
// taking `work` and its swap `swap`. Returns the start times of the frames drawn until `end`.
std::vector<TimePoint> RunLoop(FramePacer& pacer, FakeClock& clock, TimePoint end,
                               const std::function<FramePacer::Duration(int)>& work,
                               FramePacer::Duration swap, TimePoint otherDeadline) {
  std::vector<TimePoint> starts;
  while (clock.now < end) {
    const TimePoint before = clock.now;
    const FramePacer::Duration wait = pacer.WaitTime(true, otherDeadline);
    EXPECT_GE(wait, FramePacer::Duration::zero());
    EXPECT_LE(before + wait, std::max(otherDeadline, before));  // a past deadline: at once
    clock.now += wait;
    const bool atDeadline = clock.now >= otherDeadline;
    if (atDeadline) otherDeadline = clock.now + 500ms;  // the status timer ran
    if (!pacer.FrameDue()) {
      // The wait may end with no frame due only at the other deadline.
      if (!atDeadline) {
        ADD_FAILURE() << "the wait ended before anything was due";
        clock.now += 1ms;
      }
      continue;
    }
    starts.push_back(clock.now);
    pacer.FrameStarted();
    clock.now += work(int(starts.size()));
    const TimePoint swapStart = clock.now;
    clock.now += swap;
    pacer.FrameShown(swapStart, clock.now);
  }
  return starts;
}

TEST(FramePacer, WithoutVerticalSyncFramesComeAtTheRefreshRateAndNeverInABurst) {
  FakeClock clock;
  FramePacer pacer(60, true, clock.Function());
  EXPECT_EQ(pacer.Period(), std::chrono::duration_cast<FramePacer::Duration>(
                                std::chrono::duration<double>(1.0 / 60)));
  // Frames of 2 to 9 ms, one of 300 ms (a land tile), quick swaps.
  const auto work = [](int n) {
    return n == 200 ? FramePacer::Duration(300ms) : FramePacer::Duration(2ms + (n % 8) * 1ms);
  };
  const TimePoint start = clock.now;
  const std::vector<TimePoint> starts =
      RunLoop(pacer, clock, start + 10s, work, 500us, start + 500ms);
  EXPECT_FALSE(pacer.DriverPaces());
  // Ten seconds at 60 Hz, less the slow frame's 300 ms.
  EXPECT_LE(starts.size(), 601u);
  EXPECT_GE(starts.size(), 575u);
  // Frames start at least a period apart, also right after the slow one.
  for (size_t i = 1; i < starts.size(); ++i)
    EXPECT_GE(starts[i] - starts[i - 1], pacer.Period()) << "frame " << i;
  // Any 500 ms (the caption's window) holds at most 31 frames.
  for (size_t i = 0; i + 31 < starts.size(); ++i)
    EXPECT_GT(starts[i + 31] - starts[i], 500ms) << "burst at frame " << i;
}

TEST(FramePacer, TheWaitEndsAtTheNextFrameOrTheOtherDeadlineWhicheverComesFirst) {
  FakeClock clock;
  FramePacer pacer(50, true, clock.Function());  // 20 ms
  pacer.FrameStarted();
  pacer.FrameShown(clock.now, clock.now + 1ms);  // quick: the pacer paces from here
  const TimePoint due = clock.now + 20ms;
  const struct {
    FramePacer::Duration elapsed;
    bool frameWaiting;
    FramePacer::Duration otherIn;  // from the new now
    FramePacer::Duration wait;
  } cases[] = {
      {0ms, true, 500ms, 20ms},    // the frame first
      {5ms, true, 500ms, 15ms},    // counted from now
      {5ms, true, 4ms, 4ms},       // the other deadline first
      {5ms, false, 300ms, 300ms},  // no frame waiting: only the other deadline counts
      {25ms, true, 500ms, 0ms},    // late: at once
      {5ms, true, -3ms, 0ms},      // a deadline already past: at once
  };
  for (const auto& c : cases) {
    clock.now = due - 20ms + c.elapsed;
    EXPECT_EQ(pacer.WaitTime(c.frameWaiting, clock.now + c.otherIn), c.wait)
        << "after " << c.elapsed.count();
    EXPECT_EQ(pacer.FrameDue(), clock.now >= due);
  }
}

TEST(FramePacer, NothingIsDueWhileStoppedAndTheViewComesBackAtOnce) {
  FakeClock clock;
  FramePacer pacer(60, true, clock.Function());
  pacer.FrameStarted();
  pacer.FrameShown(clock.now, clock.now + 1ms);
  pacer.SetStopped(true);  // minimised
  for (int i = 0; i < 100; ++i) {
    clock.now += 100ms;
    EXPECT_FALSE(pacer.FrameDue());
    // The loop waits for its other deadline (the status line), not for a frame.
    EXPECT_EQ(pacer.WaitTime(true, clock.now + 400ms), FramePacer::Duration(400ms));
  }
  pacer.SetStopped(false);  // restored
  EXPECT_TRUE(pacer.FrameDue());
  EXPECT_EQ(pacer.WaitTime(true, clock.now + 400ms), FramePacer::Duration::zero());
}

TEST(FramePacer, VerticalSyncThatHoldsTheSwapPacesAloneAndAQuickSwapHandsPacingBack) {
  FakeClock clock;
  FramePacer pacer(60, true, clock.Function());
  // Swaps that wait for the display (12 ms of a 16.7 ms period) after 4 ms of work.
  const auto work = [](int) { return FramePacer::Duration(4ms); };
  const TimePoint start = clock.now;
  RunLoop(pacer, clock, start + 1s, work, 12ms, start + 500ms);
  EXPECT_TRUE(pacer.DriverPaces());
  clock.now += 1ms;
  EXPECT_TRUE(pacer.FrameDue()) << "a frame waits after a synced swap";
  // A quick swap: the driver does not sync after all; the next frame waits a period.
  pacer.FrameStarted();
  pacer.FrameShown(clock.now, clock.now + 1ms);
  EXPECT_FALSE(pacer.DriverPaces());
  EXPECT_FALSE(pacer.FrameDue());
  clock.now += pacer.Period();
  EXPECT_TRUE(pacer.FrameDue());
}

TEST(FramePacer, UnpacedEveryFrameIsDueAndAnUnknownRefreshRateIsSixtyHertz) {
  FakeClock clock;
  FramePacer unpaced(60, false, clock.Function());
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(unpaced.FrameDue());
    unpaced.FrameStarted();
    unpaced.FrameShown(clock.now, clock.now + 1us);
    EXPECT_EQ(unpaced.WaitTime(true, clock.now + 1s), FramePacer::Duration::zero());
  }
  for (double unknown : {0.0, -1.0, std::nan("")})
    EXPECT_EQ(FramePacer(unknown, true).Period(), FramePacer(60, true).Period());
  EXPECT_EQ(std::chrono::round<std::chrono::microseconds>(FramePacer(75, true).Period()), 13333us);
}

}  // namespace
}  // namespace nesoria
