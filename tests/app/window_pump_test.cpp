// Tests of the window pump: work during yields leaves the generator's state as it was.
#include "app/world/window_pump.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/jobs/message_pump.h"
#include "random_landscape/random_generator.h"

namespace nesoria {
namespace {

// A stand-in for a land tile's generation: draws that yield to the message loop in between.
std::vector<double> Generate() {
  InitializeRandomGenerator(1234);
  std::vector<double> draws;
  for (int i = 0; i < 2000; ++i) {
    draws.push_back(Random());
    ProcessMessages();
  }
  return draws;
}

TEST(WindowPump, WorkDuringYieldsLeavesTheGenerationAsItWouldBeWithout) {
  SetMessagePump({});
  const std::vector<double> alone = Generate();

  int pumped = 0;
  // Work that draws, as a repaint's tile request does when it re-seeds the generator.
  SetMessagePump(KeepingRandomState([&] {
                   ++pumped;
                   InitializeRandomGenerator(99);
                   Random();
                 }),
                 std::chrono::nanoseconds(0), 1);
  const std::vector<double> pumpedRun = Generate();
  SetMessagePump({});

  EXPECT_GT(pumped, 1000);
  EXPECT_EQ(pumpedRun, alone);
}

TEST(WindowPump, TheStateIsKeptWhenTheWorkThrows) {
  SetRandomState(42);
  auto pump = KeepingRandomState([] {
    Random();
    throw std::runtime_error("window gone");
  });
  EXPECT_THROW(pump(), std::runtime_error);
  EXPECT_EQ(RandomState(), 42u);
}

}  // namespace
}  // namespace nesoria
