// The random generator of land generation: a 32-bit linear congruential generator. A land
// tile is reproduced from its seed only if its draws happen in a fixed order, so each tile's
// draws form one sequence, re-seeded at the tile's start. The state is per thread: the
// program generates on its main thread, and the exporter makes tiles on worker threads,
// each of which then draws exactly the sequence the main thread would.
#pragma once

#include <cstdint>

namespace nesoria {

// Sets this thread's state to `seed` (its 32-bit pattern) and throws away 50 real draws.
void InitializeRandomGenerator(int32_t seed);
// Real draw: steps, then returns the new state times 2^-32, in [0, 1).
double Random();
// Integer draw below n: steps, then returns the high 32 bits of state * n, in 0 .. n-1
// for n > 0 (for n <= 0 the draw is still made and the result lies in n .. 0).
int32_t RandomInt(int32_t n);

// This thread's generator state, read and set directly (tests, and "the current state" as a
// seed). A new thread starts at 0.
uint32_t RandomState();
void SetRandomState(uint32_t state);

}  // namespace nesoria
