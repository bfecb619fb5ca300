// The random generator of land generation: a 32-bit linear congruential generator per thread.
#include "random_landscape/random_generator.h"

namespace nesoria {

namespace {
// One state per thread, so that tiles made on different threads never share a sequence.
thread_local uint32_t gRandSeed = 0;

inline uint32_t Step() {
  gRandSeed = gRandSeed * 134775813u + 1u;
  return gRandSeed;
}
}  // namespace

void InitializeRandomGenerator(int32_t seed) {
  gRandSeed = uint32_t(seed);
  for (int i = 0; i < 50; ++i)
    Step();
}

double Random() { return double(Step()) * (1.0 / 4294967296.0); }

int32_t RandomInt(int32_t n) {
  const uint32_t s = Step();
  return int32_t((int64_t(s) * int64_t(n)) >> 32);
}

uint32_t RandomState() { return gRandSeed; }
void SetRandomState(uint32_t state) { gRandSeed = state; }

}  // namespace nesoria
