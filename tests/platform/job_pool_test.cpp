// Tests of the job pool: priorities, cancelling, failures, closing, worker indices, niceness.
#include "platform/jobs/job_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/jobs/message_pump.h"

namespace nesoria {
namespace {

// A latch a job waits at until the test opens it (and that says when it has been reached).
class Gate {
public:
  void Open() {
    std::lock_guard lk(m_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock lk(m_);
    reached_ = true;
    cv_.notify_all();
    cv_.wait(lk, [this] { return open_; });
  }
  // Blocks until a job has reached the gate.
  void AwaitReached() {
    std::unique_lock lk(m_);
    cv_.wait(lk, [this] { return reached_; });
  }

private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  bool reached_ = false;
};

TEST(JobPool, QueuedJobsStartByPriorityThenBySubmission) {
  JobPool pool(1);
  Gate gate;
  std::mutex m;
  std::vector<std::string> ran;
  const auto record = [&](const char* name) {
    return [&, name](int worker) {
      EXPECT_EQ(worker, 0);
      std::lock_guard lk(m);
      ran.push_back(name);
    };
  };
  pool.Submit([&](int) { gate.Wait(); }, 0);  // holds the only worker
  gate.AwaitReached();
  pool.Submit(record("late"), 5);
  pool.Submit(record("first"), -1);
  pool.Submit(record("mid-a"), 2);
  pool.Submit(record("mid-b"), 2);
  EXPECT_EQ(pool.Queued(), 4u);
  gate.Open();
  pool.WaitIdle();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "mid-a", "mid-b", "late"}));
}

TEST(JobPool, CancelDropsAQueuedJobAndStopsARunningOneAtItsNextYield) {
  JobPool pool(1);
  std::atomic<bool> started{false}, unwound{false}, queuedRan{false};
  std::atomic<int64_t> yields{0};
  const JobPool::JobId running = pool.Submit([&](int) {
    started = true;
    struct Unwind {
      std::atomic<bool>& flag;
      ~Unwind() { flag = std::uncaught_exceptions() > 0; }
    } unwind{unwound};
    // Yields until it is stopped: it has no other way out.
    for (;;) {
      ProcessMessages();
      ++yields;
    }
  });
  const JobPool::JobId queued = pool.Submit([&](int) { queuedRan = true; });
  while (!started)
    std::this_thread::yield();
  EXPECT_TRUE(pool.Cancel(queued));
  EXPECT_EQ(pool.Queued(), 0u);
  EXPECT_TRUE(pool.Cancel(running));
  pool.WaitIdle();
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(queuedRan);
  EXPECT_GT(yields.load(), 0);
  EXPECT_FALSE(pool.Cancel(running)) << "a finished job cannot be cancelled";
  EXPECT_EQ(pool.TakeFailure(), nullptr) << "a cancellation is no failure";

  // The worker is free again, and a new job is not taken for cancelled.
  std::atomic<int> after{0};
  pool.Submit([&](int) {
    for (int i = 0; i < 1000; ++i)
      ProcessMessages();
    after = 1;
  });
  pool.WaitIdle();
  EXPECT_EQ(after.load(), 1);
}

TEST(JobPool, AFailingJobIsKeptForTheCallerOrHandedToTheHandler) {
  {
    JobPool pool(2);
    pool.Submit([](int) { throw std::runtime_error("tile broke"); });
    pool.WaitIdle();
    const std::exception_ptr failure = pool.TakeFailure();
    ASSERT_NE(failure, nullptr);
    try {
      std::rethrow_exception(failure);
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "tile broke");
    }
    EXPECT_EQ(pool.TakeFailure(), nullptr);
  }
  std::atomic<JobPool::JobId> failed{0};
  JobPool pool(1, [&](JobPool::JobId id, std::exception_ptr) { failed = id; });
  const JobPool::JobId id = pool.Submit([](int) { throw std::logic_error("no"); });
  pool.WaitIdle();
  EXPECT_EQ(failed.load(), id);
  EXPECT_EQ(pool.TakeFailure(), nullptr);
}

TEST(JobPool, ClosingStopsRunningJobsAndDropsQueuedOnes) {
  std::atomic<int> running{0}, queuedRan{0};
  {
    JobPool pool(2);
    for (int i = 0; i < 2; ++i)
      pool.Submit([&](int) {
        ++running;
        for (;;)
          ProcessMessages();
      });
    pool.Submit([&](int) { ++queuedRan; });
    while (running < 2)
      std::this_thread::yield();
  }  // would never return if the running jobs were not stopped
  EXPECT_EQ(queuedRan.load(), 0);
}

TEST(JobPool, EachWorkerHasAnIndexOfItsOwn) {
  JobPool pool(2);
  Gate gate;
  std::mutex m;
  std::vector<int> workers;
  std::atomic<int> arrived{0};
  for (int i = 0; i < 2; ++i)
    pool.Submit([&](int worker) {
      {
        std::lock_guard lk(m);
        workers.push_back(worker);
      }
      // Both jobs run at once, so they are on different workers.
      if (++arrived == 2) gate.Open();
      gate.Wait();
    });
  pool.WaitIdle();
  std::sort(workers.begin(), workers.end());
  EXPECT_EQ(workers, (std::vector<int>{0, 1}));
  EXPECT_THROW(JobPool(0), std::invalid_argument);
}

// Background workers run at a lower priority than the thread that made them, which keeps its own.
TEST(JobPool, BackgroundWorkersRunNicerThanTheirCaller) {
  const int own = getpriority(PRIO_PROCESS, id_t(gettid()));
  std::atomic<int> seen{-100};
  {
    JobPool pool(1, {}, 10);
    pool.Submit([&](int) { seen = getpriority(PRIO_PROCESS, id_t(gettid())); });
    pool.WaitIdle();
  }
  EXPECT_EQ(seen, std::min(own + 10, 19));
  EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(gettid())), own);
}

}  // namespace
}  // namespace nesoria
