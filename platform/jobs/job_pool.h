// A fixed set of worker threads that run queued jobs, lowest priority value first, and that
// stay for the life of the pool. A job may be cancelled before it starts (it is dropped) or
// while it runs: the worker's yields (ProcessMessages) then throw JobCancelled, and the job
// unwinds from the next one it reaches. A job that never yields runs to its end; whoever
// takes its results checks that they are still wanted.
//
// Jobs receive the index of the worker that runs them (0 .. Threads() - 1), so that a caller
// can keep state per worker (a scratch landscape, a material library) without locks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace nesoria {

// Thrown out of a cancelled job's yield. Not a std::exception, so that handlers of failures
// inside the job do not mistake it for one.
struct JobCancelled {};

class JobPool {
public:
  using JobId = uint64_t;
  using Job = std::function<void(int worker)>;
  // Told of a job that ended with an exception other than JobCancelled; runs on the worker.
  using FailureHandler = std::function<void(JobId id, std::exception_ptr failure)>;

  // Starts `threads` workers (at least 1; std::invalid_argument otherwise). Without a
  // failure handler a failing job's exception is kept for TakeFailure. With a `niceness`
  // above 0 the workers' nice value is that much above their creator's (at most 19): work in
  // the background that must not take the CPU from a frame being drawn.
  explicit JobPool(int threads, FailureHandler onFailure = {}, int niceness = 0);
  // Drops the queued jobs, cancels the running ones and joins the workers.
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  int Threads() const { return int(workers_.size()); }

  // Queues `job`. Lower `priority` values start first; equal ones in the order submitted.
  JobId Submit(Job job, double priority = 0);
  // Drops the job if it is still queued, or asks it to stop at its next yield if it runs.
  // False when the job has finished already (or was never submitted).
  bool Cancel(JobId id);
  // Cancel for every job queued or running.
  void CancelAll();
  // Waits until no job is queued or running.
  void WaitIdle();

  // Called from inside a job: `callback` runs at the job's yields (every 256 of them) after
  // the cancellation check, until the job ends. For reporting a job's progress.
  static void SetYieldCallback(std::function<void()> callback);

  size_t Queued() const;
  size_t Running() const;
  // The exception of the first job that failed since the last call, if no handler took it.
  std::exception_ptr TakeFailure();

private:
  struct Worker {
    std::thread thread;
    JobId running = 0;  // 0: idle
    // Read by the worker's yields without the lock; set under it.
    std::shared_ptr<std::atomic<bool>> cancel;
  };

  void Run(int index);

  FailureHandler onFailure_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job queued, or the pool closing
  std::condition_variable idle_;  // a job finished
  // Ordered by (priority, submission): the first entry starts next.
  std::map<std::pair<double, JobId>, Job> queue_;
  std::vector<Worker> workers_;
  JobId nextId_ = 1;
  bool closing_ = false;
  std::exception_ptr failure_;
};

}  // namespace nesoria
