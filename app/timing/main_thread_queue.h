// The hand-over of calls from worker threads to the main thread. A worker hands a call over
// and blocks until the main thread has run it; the main loop serves pending calls whenever it
// wakes. A waker (glfwPostEmptyEvent in the program) rouses a main loop that sleeps in the
// window system's event wait, so a hand-over is served at once.
//
//   worker:  queue.RunAndWait([&] { timer.DoTimer(); });   // returns after the call ran
//   main:    glfwWaitEvents(); queue.ServePending();
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace nesoria {

class MainThreadQueue {
public:
  using Waker = std::function<void()>;

  // `waker` is called by a worker right after it has handed a call over (from the worker's
  // thread, so it must be thread-safe); it may be empty.
  explicit MainThreadQueue(Waker waker = {}) : waker_(std::move(waker)) {}
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Worker threads only: hands `call` to the main thread and blocks until it has run there.
  // An exception thrown by `call` is not seen here: it reaches the main loop that served it.
  void RunAndWait(const std::function<void()>& call);

  // Main thread: runs every call handed over so far, in order, and returns how many ran.
  // When a call throws, its worker is released all the same, the calls after it stay
  // pending, and the exception propagates.
  int ServePending();
  // Main thread: waits until a call is pending or `deadline` has passed, then serves.
  int WaitAndServe(std::chrono::steady_clock::time_point deadline);
  // Main thread: serves hand-overs until `done()` is true. `done` is evaluated under the
  // queue's lock; whoever makes it true must call Notify() afterwards.
  void ServeUntil(const std::function<bool()>& done);
  // Wakes ServeUntil and WaitAndServe so that they look at their conditions again.
  void Notify();

  // True when a call is waiting to be served.
  bool HasPending() const;

private:
  struct Pending {
    const std::function<void()>* call;
    bool done = false;
  };
  int ServeTaken(std::vector<Pending*>& taken);

  Waker waker_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Pending*> pending_;
};

}  // namespace nesoria
