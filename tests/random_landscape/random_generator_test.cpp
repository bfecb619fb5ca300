// Tests of the random generator: seeding, real and integer draws, repeatable sequences.
#include "random_landscape/random_generator.h"

#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

TEST(RandomGenerator, SeedingThrowsAwayFiftyDraws) {
  InitializeRandomGenerator(0);
  EXPECT_EQ(RandomState(), 3041296214u);
  EXPECT_NEAR(Random(), 0.5575077941, 1e-10);
  EXPECT_EQ(RandomState(), 2394477743u);
  InitializeRandomGenerator(1);  // one step from 0 gives 1
  EXPECT_EQ(RandomState(), 2394477743u);
}

TEST(RandomGenerator, RealDrawIsTheNewStateTimesTwoToTheMinus32) {
  SetRandomState(0);
  EXPECT_EQ(Random(), 1.0 / 4294967296.0);
  // 0xFFFFFFFF acts as -1, so the step gives 1 - 134775813, which is 4160191484 modulo 2^32.
  SetRandomState(0xFFFFFFFFu);  // next state 4160191484 (the step wraps)
  EXPECT_EQ(Random(), 4160191484.0 / 4294967296.0);
}

TEST(RandomGenerator, IntegerDrawIsTheHighWordOfStateTimesN) {
  struct Case {
    uint32_t before;
    int32_t n;
    int32_t expected;
  };
  // State after one step from `before`: before * 134775813 + 1 (mod 2^32).
  const Case cases[] = {
      {0, 100, 0},                            // state 1
      {0xFFFFFFFFu, 2147483647, 2080095741},  // state 4160191484
      {2394477742u, 50, int32_t((uint64_t(2394477742u * 134775813u + 1u) * 50) >> 32)},
  };
  for (const Case& c : cases) {
    SetRandomState(c.before);
    EXPECT_EQ(RandomInt(c.n), c.expected) << c.before;
  }
  SetRandomState(123);
  for (int i = 0; i < 1000; ++i) {
    const int32_t v = RandomInt(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
  }
}

TEST(RandomGenerator, SameSeedSameSequence) {
  auto draw = [](int32_t seed) {
    InitializeRandomGenerator(seed);
    std::vector<double> v;
    for (int i = 0; i < 20; ++i)
      v.push_back(i % 2 ? Random() : double(RandomInt(1000)));
    return v;
  };
  EXPECT_EQ(draw(-119997), draw(-119997));
  EXPECT_NE(draw(-119997), draw(-119996));
}

}  // namespace
}  // namespace nesoria
