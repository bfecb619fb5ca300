// Running many independent tasks on a few threads, in index order: the exports' one pool.
#include "platform/jobs/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/scope_exit.h"

namespace nesoria {

void ParallelTasks::Run(size_t count,
                        const std::function<void(size_t task, int worker)>& run) const {
  const size_t workers = std::min(count, size_t(std::max(jobs, 1)));
  if (workers <= 1) {
    for (size_t i = 0; i < count; ++i) {
      run(i, 0);
      if (whileWaiting) whileWaiting();
    }
    return;
  }

  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  size_t finished = 0;
  std::vector<std::exception_ptr> errors(count);
  bool failed = false;
  std::vector<std::thread> threads;
  // However this function is left, the workers stop and are joined first.
  const ScopeExit join([&] {
    stop = true;
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
  });
  for (size_t w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      // A task once taken is run, and tasks are taken in order: every task below a failed
      // one has run, so the failure rethrown is the earliest.
      while (!stop) {
        const size_t i = next++;
        if (i >= count) break;
        try {
          run(i, int(w));
        } catch (...) {
          std::lock_guard lock(mutex);
          errors[i] = std::current_exception();
          failed = true;
          stop = true;
        }
      }
      std::lock_guard lock(mutex);
      ++finished;
      changed.notify_one();
    });
  {
    // The calling thread only waits: a wake-up for every task would take a core from the
    // workers for a moment each time.
    // The last call comes once every worker has stopped, also when they were done before
    // the first wait began.
    std::unique_lock lock(mutex);
    for (bool done = false; !done;) {
      done = changed.wait_for(lock, period, [&] { return finished == workers; });
      if (failed || !whileWaiting) continue;
      lock.unlock();
      whileWaiting();
      lock.lock();
    }
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace nesoria
