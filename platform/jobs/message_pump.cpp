// The message pump: the one hook through which long work on the main thread yields.
#include "platform/jobs/message_pump.h"

#include <atomic>
#include <thread>
#include <utility>

namespace nesoria {
namespace detail {
thread_local constinit uint64_t gYieldCalls = 0;
thread_local constinit uint32_t gYieldCountdown = 256;
}  // namespace detail

namespace {
// A worker's own hook (SetThreadYieldHook).
thread_local std::function<void()> tThreadHook;
// The thread whose yields run the pump; the pump's state below is touched by it alone.
std::atomic<std::thread::id> gPumpThread{};
MessagePump gPump;
std::chrono::nanoseconds gMinInterval{0};
uint32_t gStride = 256;
std::chrono::steady_clock::time_point gLastRun{};
bool gHasRun = false;
bool gInPump = false;

void RunPump(std::chrono::steady_clock::time_point now) {
  gLastRun = now;
  gHasRun = true;
  gInPump = true;
  try {
    gPump();
  } catch (...) {
    gInPump = false;
    throw;
  }
  gInPump = false;
}
}  // namespace

void SetMessagePump(MessagePump pump, std::chrono::nanoseconds minInterval, uint32_t stride) {
  gPump = std::move(pump);
  gPumpThread.store(gPump ? std::this_thread::get_id() : std::thread::id{});
  gMinInterval = minInterval;
  gStride = stride == 0 ? 1 : stride;
  gHasRun = false;
  detail::gYieldCountdown = gStride;
}

void SetThreadYieldHook(std::function<void()> hook) { tThreadHook = std::move(hook); }

uint64_t ProcessMessagesCalls() { return detail::gYieldCalls; }

void detail::ProcessMessagesSlow() {
  if (gPumpThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
    gYieldCountdown = 256;  // another thread's yield: no pump, at most its own hook
    if (tThreadHook) tThreadHook();
    return;
  }
  gYieldCountdown = gStride;
  if (!gPump || gInPump) return;
  const auto now = gMinInterval.count() > 0 ? std::chrono::steady_clock::now()
                                            : std::chrono::steady_clock::time_point{};
  if (gHasRun && gMinInterval.count() > 0 && now - gLastRun < gMinInterval) return;
  RunPump(now);
}

void ProcessMessagesNow() {
  ++detail::gYieldCalls;
  if (gPumpThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
    if (tThreadHook) tThreadHook();
    return;
  }
  if (!gPump || gInPump) return;
  RunPump(std::chrono::steady_clock::now());
}

}  // namespace nesoria
