// Tests of the message pump: counting, stride, interval, reentry and exceptions.
#include "platform/jobs/message_pump.h"

#include <gtest/gtest.h>

namespace nesoria {
namespace {

// The pump outlives a single test, and the pumps set here capture local variables by reference.
// Clearing it after each test keeps a later call from touching variables that are gone.
class MessagePumpTest : public ::testing::Test {
protected:
  void TearDown() override { SetMessagePump({}); }
};

TEST_F(MessagePumpTest, CountsEveryCall) {
  // The counter carries over between tests, so only the difference is compared.
  const uint64_t before = ProcessMessagesCalls();
  for (int i = 0; i < 1000; ++i)
    ProcessMessages();
  EXPECT_EQ(ProcessMessagesCalls() - before, 1000u);
}

TEST_F(MessagePumpTest, StrideOneWithoutIntervalRunsThePumpOnEveryCall) {
  int runs = 0;
  SetMessagePump([&] { ++runs; }, std::chrono::nanoseconds(0), 1);
  for (int i = 0; i < 10; ++i)
    ProcessMessages();
  EXPECT_EQ(runs, 10);
}

TEST_F(MessagePumpTest, StrideLimitsHowOftenThePumpRuns) {
  int runs = 0;
  SetMessagePump([&] { ++runs; }, std::chrono::nanoseconds(0), 100);
  for (int i = 0; i < 1000; ++i)
    ProcessMessages();
  // 1000 calls at a stride of 100 give 10 runs.
  EXPECT_EQ(runs, 10);
}

TEST_F(MessagePumpTest, IntervalLimitsHowOftenThePumpRuns) {
  int runs = 0;
  SetMessagePump([&] { ++runs; }, std::chrono::hours(1), 1);
  for (int i = 0; i < 1000; ++i)
    ProcessMessages();
  // The first call runs the pump at once; the other 999 fall within the hour.
  EXPECT_EQ(runs, 1);
}

// The pump calls ProcessMessages itself. That inner call must return without running the pump
// again, or the recursion would never end.
TEST_F(MessagePumpTest, PumpIsNotReentered) {
  int depth = 0, maxDepth = 0;
  SetMessagePump(
      [&] {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ProcessMessages();
        --depth;
      },
      std::chrono::nanoseconds(0), 1);
  ProcessMessages();
  EXPECT_EQ(maxDepth, 1);
}

// The second run shows that the guard against reentry is released even when the pump throws.
TEST_F(MessagePumpTest, ExceptionFromThePumpReachesTheCallerAndLeavesItUsable) {
  int runs = 0;
  SetMessagePump(
      [&] {
        if (++runs == 1) throw std::runtime_error("boom");
      },
      std::chrono::nanoseconds(0), 1);
  EXPECT_THROW(ProcessMessages(), std::runtime_error);
  ProcessMessages();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace nesoria

namespace nesoria {
namespace {

// Either limit alone would hold back the second run, yet both calls must run the pump.
TEST_F(MessagePumpTest, ProcessMessagesNowIgnoresStrideAndInterval) {
  int runs = 0;
  SetMessagePump([&] { ++runs; }, std::chrono::hours(1), 1000);
  ProcessMessagesNow();
  ProcessMessagesNow();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace nesoria
