// The process-wide random generator of land generation: a 32-bit linear congruential
// generator. A land tile is reproduced from its seed only if its draws happen in a fixed
// order, so the generator is one shared sequence, not locked, used on the main thread.
#pragma once

#include <cstdint>

namespace nesoria {

// Sets the state to `seed` (its 32-bit pattern) and throws away 50 real draws.
void InitializeRandomGenerator(int32_t seed);
// Real draw: steps, then returns the new state times 2^-32, in [0, 1).
double Random();
// Integer draw below n: steps, then returns the high 32 bits of state * n, in 0 .. n-1
// for n > 0 (for n <= 0 the draw is still made and the result lies in n .. 0).
int32_t RandomInt(int32_t n);

// The generator state, read and set directly (tests, and "the current state" as a seed).
uint32_t RandomState();
void SetRandomState(uint32_t state);

}  // namespace nesoria
