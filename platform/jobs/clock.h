// Clocks: a wrapping 32-bit millisecond tick counter (the program's frame and sea timing
// use unsigned 32-bit differences of it) and a high-resolution counter for the timer thread.
#pragma once

#include <cstdint>

namespace nesoria {

// Milliseconds of a monotonic clock, wrapping at 2^32.
uint32_t GetTickCount();
// High-resolution monotonic counter and its frequency in counts per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();
// Sleeps the calling thread; 0 yields the rest of its time slice.
void SleepMs(uint32_t milliseconds);

}  // namespace nesoria
