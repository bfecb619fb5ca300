/*
 * Runs one installed callback at a limited rate. The slow path refills the countdown and calls it
 * once the minimum interval has passed; the immediate path skips that interval. Neither enters the
 * callback while it is already running.
 */
#include "platform/message_pump.h"

#include <utility>

namespace nesoria {
namespace detail {
uint64_t gYieldCalls = 0;
uint32_t gYieldCountdown = 256;
}  // namespace detail

namespace {
MessagePump gPump;
std::chrono::nanoseconds gMinInterval{0};
uint32_t gStride = 256;
std::chrono::steady_clock::time_point gLastRun{};
bool gHasRun = false;
bool gInPump = false;

void RunPump(std::chrono::steady_clock::time_point now) {
  // Stamped before the call, so the interval runs from start to start.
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
  gMinInterval = minInterval;
  gStride = stride == 0 ? 1 : stride;
  // The new pump's first slow call does not wait for the interval.
  gHasRun = false;
  detail::gYieldCountdown = gStride;
}

uint64_t ProcessMessagesCalls() { return detail::gYieldCalls; }

void detail::ProcessMessagesSlow() {
  gYieldCountdown = gStride;
  if (!gPump || gInPump) return;
  // Without an interval the clock is not read.
  const auto now = gMinInterval.count() > 0 ? std::chrono::steady_clock::now()
                                            : std::chrono::steady_clock::time_point{};
  if (gHasRun && gMinInterval.count() > 0 && now - gLastRun < gMinInterval) return;
  RunPump(now);
}

void ProcessMessagesNow() {
  ++detail::gYieldCalls;
  if (!gPump || gInPump) return;
  RunPump(std::chrono::steady_clock::now());
}

}  // namespace nesoria
