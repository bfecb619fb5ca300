// Clocks: the wrapping millisecond tick counter and the high-resolution counter.
#include "platform/jobs/clock.h"

#include <chrono>
#include <thread>

namespace nesoria {

uint32_t GetTickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // The cast keeps the low 32 bits, so the count restarts about every 49.7 days. Unsigned
  // subtraction still works across the wrap: 5 - 0xFFFFFFFB is 10.
  return static_cast<uint32_t>(ms.count());
}

int64_t PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Must match the nanosecond unit of PerformanceCounter, or intervals come out scaled.
int64_t PerformanceFrequency() { return 1'000'000'000; }

void SleepMs(uint32_t milliseconds) {
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace nesoria
