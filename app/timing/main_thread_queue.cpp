// The main thread's queue: calls handed over by workers, each run and waited for.
#include "app/timing/main_thread_queue.h"

namespace nesoria {

void MainThreadQueue::RunAndWait(const std::function<void()>& call) {
  // The list points at this stack object, so the wait below must outlast its use.
  Pending item{&call};
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(&item);
  }
  changed_.notify_all();
  if (waker_) waker_();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return item.done; });
}

int MainThreadQueue::ServePending() {
  std::vector<Pending*> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(pending_);
  }
  return ServeTaken(taken);
}

int MainThreadQueue::ServeTaken(std::vector<Pending*>& taken) {
  int served = 0;
  for (size_t i = 0; i < taken.size(); ++i) {
    Pending* item = taken[i];
    try {
      (*item->call)();
    } catch (...) {
      // Release this worker, and put the calls not yet run back in front of any newer ones.
      {
        std::lock_guard lock(mutex_);
        item->done = true;
        // If A, B and C were taken and B throws (i = 1), only C goes back.
        pending_.insert(pending_.begin(), taken.begin() + ptrdiff_t(i) + 1, taken.end());
      }
      changed_.notify_all();
      throw;
    }
    {
      std::lock_guard lock(mutex_);
      // Once the lock is released the worker may return and destroy the item, so it is not touched
      // again.
      item->done = true;
    }
    changed_.notify_all();
    ++served;
  }
  return served;
}

int MainThreadQueue::WaitAndServe(std::chrono::steady_clock::time_point deadline) {
  std::vector<Pending*> taken;
  {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return !pending_.empty(); });
    taken.swap(pending_);
  }
  return ServeTaken(taken);
}

void MainThreadQueue::ServeUntil(const std::function<bool()>& done) {
  for (;;) {
    std::vector<Pending*> taken;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return done() || !pending_.empty(); });
      if (pending_.empty()) return;  // done, nothing left to serve
      taken.swap(pending_);
    }
    ServeTaken(taken);
  }
}

// Passing through the lock keeps the notification from falling between a waiter's check of its
// condition and its sleep.
void MainThreadQueue::Notify() {
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

bool MainThreadQueue::HasPending() const {
  std::lock_guard lock(mutex_);
  return !pending_.empty();
}

}  // namespace nesoria
