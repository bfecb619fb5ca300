// Running many independent tasks on a few threads: the one pool for exports (a region's tiles,
// the files of one export). Tasks are taken in index order, each by the first free worker;
// the first failure stops the taking of new ones, the running ones finish, and the failure of
// the lowest-numbered failed task is rethrown once every worker has stopped.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace nesoria {

struct ParallelTasks {
  // Tasks run at once: 1 runs them one after another on the calling thread.
  int jobs = 1;
  // Called on the calling thread while the workers work: at most every `period` and once
  // when they have all stopped (after every task when the calling thread runs them itself).
  // Not called once a task has failed.
  std::function<void()> whileWaiting;
  std::chrono::milliseconds period{100};

  // Runs run(task, worker) for every task in [0, count); `worker` (0 .. jobs - 1) tells the
  // threads apart, so that a worker can keep state of its own between its tasks. Requires
  // that `run` may be called from several threads at once.
  void Run(size_t count, const std::function<void(size_t task, int worker)>& run) const;
};

}  // namespace nesoria
