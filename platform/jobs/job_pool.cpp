// The job pool: worker threads that run queued jobs by priority, cancelled before they start.
#include "platform/jobs/job_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/jobs/message_pump.h"

namespace nesoria {

namespace {
// The running job's own yield callback (SetYieldCallback), on this worker.
thread_local std::function<void()> tYieldCallback;
}  // namespace

// The callback is stored per thread, so it must be set on the worker that runs the job. Run clears
// it after each job, which keeps it from firing in the next one.
void JobPool::SetYieldCallback(std::function<void()> callback) {
  tYieldCallback = std::move(callback);
}

JobPool::JobPool(int threads, FailureHandler onFailure, int niceness)
    : onFailure_(std::move(onFailure)) {
  if (threads < 1)
    throw std::invalid_argument("JobPool: needs at least one thread, got " +
                                std::to_string(threads));
  workers_.resize(size_t(threads));
  for (Worker& w : workers_)
    w.cancel = std::make_shared<std::atomic<bool>>(false);
  // The workers start once the vector no longer moves.
  for (int i = 0; i < threads; ++i)
    workers_[size_t(i)].thread = std::thread([this, i, niceness] {
      // Lowering one's own priority needs no privilege; a failure only leaves it as it was.
      if (niceness > 0) {
        const id_t self = id_t(gettid());
        // getpriority can return -1 as a real nice value, so only an errno cleared beforehand
        // tells an error from a result. An inherited 5 with niceness 10 gives 15; 12 with 10 is
        // capped at 19.
        errno = 0;
        const int inherited = getpriority(PRIO_PROCESS, self);
        if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(inherited + niceness, 19));
      }
      Run(i);
    });
}

JobPool::~JobPool() {
  {
    // Setting closing_ under the mutex keeps a worker from missing it between testing its wait
    // condition and falling asleep.
    std::lock_guard lk(mutex_);
    closing_ = true;
    queue_.clear();
    for (Worker& w : workers_)
      if (w.running) w.cancel->store(true, std::memory_order_relaxed);
  }
  wake_.notify_all();
  // The joins come after the lock is released, because a worker finishing a job needs the mutex to
  // leave Run. A job that does not yield holds up the destructor until it returns.
  for (Worker& w : workers_)
    w.thread.join();
}

JobPool::JobId JobPool::Submit(Job job, double priority) {
  JobId id;
  {
    std::lock_guard lk(mutex_);
    id = nextId_++;
    // Ids only grow, so the pair is unique and equal priorities sort by submission.
    queue_.emplace(std::make_pair(priority, id), std::move(job));
  }
  wake_.notify_one();
  return id;
}

bool JobPool::Cancel(JobId id) {
  std::lock_guard lk(mutex_);
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if (it->first.second == id) {
      queue_.erase(it);
      // Dropping the last queued job can be what WaitIdle is waiting for, and no worker would
      // announce it.
      idle_.notify_all();
      return true;
    }
  for (Worker& w : workers_)
    if (w.running == id) {
      w.cancel->store(true, std::memory_order_relaxed);
      return true;
    }
  return false;
}

void JobPool::CancelAll() {
  std::lock_guard lk(mutex_);
  queue_.clear();
  for (Worker& w : workers_)
    if (w.running) w.cancel->store(true, std::memory_order_relaxed);
  idle_.notify_all();
}

void JobPool::WaitIdle() {
  std::unique_lock lk(mutex_);
  // A worker moves a job from the queue to running under one hold of the mutex, so this test
  // cannot catch a job between the two.
  idle_.wait(lk, [this] {
    if (!queue_.empty()) return false;
    for (const Worker& w : workers_)
      if (w.running) return false;
    return true;
  });
}

size_t JobPool::Queued() const {
  std::lock_guard lk(mutex_);
  return queue_.size();
}

size_t JobPool::Running() const {
  std::lock_guard lk(mutex_);
  size_t n = 0;
  for (const Worker& w : workers_)
    n += w.running != 0;
  return n;
}

std::exception_ptr JobPool::TakeFailure() {
  std::lock_guard lk(mutex_);
  return std::exchange(failure_, nullptr);
}

void JobPool::Run(int index) {
  std::shared_ptr<std::atomic<bool>> cancel;
  {
    std::lock_guard lk(mutex_);
    cancel = workers_[size_t(index)].cancel;
  }
  // Every yield of a job on this thread is a point where it may be cancelled.
  SetThreadYieldHook([cancel] {
    if (cancel->load(std::memory_order_relaxed)) throw JobCancelled{};
    if (tYieldCallback) tYieldCallback();
  });
  std::unique_lock lk(mutex_);
  for (;;) {
    wake_.wait(lk, [this] { return closing_ || !queue_.empty(); });
    if (closing_) break;
    auto first = queue_.begin();
    const JobId id = first->first.second;
    Job job = std::move(first->second);
    queue_.erase(first);
    Worker& self = workers_[size_t(index)];
    self.running = id;
    // Clears a request left by an earlier job that ended without reaching another yield. Doing it
    // in the same locked section that sets running means a Cancel for the new job cannot be wiped
    // out.
    cancel->store(false, std::memory_order_relaxed);
    lk.unlock();
    std::exception_ptr failure;
    try {
      job(index);
    } catch (const JobCancelled&) {
    } catch (...) {
      failure = std::current_exception();
    }
    tYieldCallback = nullptr;
    job = nullptr;  // whatever the job holds goes on this thread, outside the lock
    // The handler runs unlocked but while the job still counts as running, so WaitIdle returns
    // only after it is done, and a handler calling WaitIdle would block forever. What it throws is
    // swallowed, since an exception leaving the thread function would terminate the program.
    if (failure && onFailure_) {
      try {
        onFailure_(id, failure);
      } catch (...) {
      }
      failure = nullptr;
    }
    lk.lock();
    // Later failures are dropped until TakeFailure empties the slot.
    if (failure && !failure_) failure_ = failure;
    self.running = 0;
    idle_.notify_all();
  }
  lk.unlock();
  SetThreadYieldHook({});
}

}  // namespace nesoria
