// The one hook through which long computations on the main thread yield to the program's
// message loop. ProcessMessages() is called millions of times per land tile, so the common
// path only counts; every `stride` calls it looks at the clock, and it runs the installed
// pump at most once per `minInterval`. The pump belongs to the thread that installed it: a
// yield on any other thread (a worker making land tiles) only counts and never runs it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace nesoria {

using MessagePump = std::function<void()>;

// Installs the pump that ProcessMessages runs on this thread (an empty function installs
// none). Call it while no other thread yields. The pump
// runs at most once per `minInterval`, checked every `stride` calls (stride >= 1). A pump
// that yields again from inside itself is not re-entered.
void SetMessagePump(MessagePump pump,
                    std::chrono::nanoseconds minInterval = std::chrono::milliseconds(4),
                    uint32_t stride = 256);

// Runs the installed pump now, whatever the stride and interval (unless it is already
// running): for the points where a long job has finished a step and the window should
// catch up at once.
void ProcessMessagesNow();

// Installs a hook that the yields of the calling thread run instead of a pump, at most once
// every 256 calls (and at every ProcessMessagesNow), on any thread but the pump's. A worker
// thread makes its yields the points where a job may be cancelled this way: the hook throws,
// and the job unwinds from its yield. An empty function removes it.
void SetThreadYieldHook(std::function<void()> hook);

// Number of ProcessMessages calls on this thread since it started (tests and statistics).
uint64_t ProcessMessagesCalls();

namespace detail {
// constinit: read straight from thread storage, without a wrapper call per yield.
extern thread_local constinit uint64_t gYieldCalls;
extern thread_local constinit uint32_t gYieldCountdown;
void ProcessMessagesSlow();
}  // namespace detail

// Yields to the message loop: runs the installed pump when it is due (on a worker thread,
// its yield hook).
inline void ProcessMessages() {
  ++detail::gYieldCalls;
  if (--detail::gYieldCountdown == 0) detail::ProcessMessagesSlow();
}

}  // namespace nesoria
