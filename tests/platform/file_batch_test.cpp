// Tests of file batches written all or none, and of parallel tasks.
#include "platform/files/file_batch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/jobs/parallel_tasks.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_dir_test.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;

class FileBatchTest : public ScratchDirTest {
protected:
  // The span only borrows the string. A literal passed here makes a temporary that dies at the end
  // of the statement, so Write must have finished with the bytes when it returns.
  static std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }
};

TEST_F(FileBatchTest, FilesAppearOnlyWhenCommittedAndReplaceTheEarlierOnes) {
  Write(dir_ / "a.png", "old image");
  Write(dir_ / "a.json", "old sidecar");
  FileBatch batch;
  batch.Write(dir_ / "a.png", Bytes("new image"));
  batch.Write(dir_ / "a.json", Bytes("new sidecar"));
  EXPECT_EQ(Read(dir_ / "a.png"), "old image");
  EXPECT_EQ(Read(dir_ / "a.json"), "old sidecar");
  batch.Commit();
  EXPECT_EQ(Read(dir_ / "a.png"), "new image");
  EXPECT_EQ(Read(dir_ / "a.json"), "new sidecar");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.json", "a.png"}));
  // Paths keeps the order of the Write calls, while the names above are compared in alphabetical
  // order.
  EXPECT_EQ(batch.Paths(), (std::vector<fs::path>{dir_ / "a.png", dir_ / "a.json"}));
}

// Whichever file fails, and however, the batch leaves the directory as it was.
TEST_F(FileBatchTest, AFailureOrAnUncommittedBatchLeavesTheDirectoryAsItWas) {
  Write(dir_ / "a.png", "old image");
  Write(dir_ / "a.json", "old sidecar");
  const std::vector<std::string> before = Names();
  const std::string big(100000, 'x');
  {
    // One path already exists and one is new, so this covers both an old file wrongly replaced and
    // a new one left behind.
    FileBatch batch;  // dropped before Commit
    batch.Write(dir_ / "a.png", Bytes("new"));
    batch.Write(dir_ / "b.png", Bytes("new"));
  }
  EXPECT_EQ(Names(), before);
  {
    FileBatch batch;  // the disk fills up on the second file
    batch.Write(dir_ / "a.png", Bytes("new image"));
    try {
      // Set after the first file is written, so only the second meets it: 100000 bytes against
      // 4096. The limit ends with the try block, before the handler runs.
      const FileSizeLimit full(4096);
      batch.Write(dir_ / "a.json", Bytes(big));
      ADD_FAILURE() << "a write beyond the limit succeeded";
    } catch (const FileWriteError& e) {
      // Named as the user knows it, not by its temporary name.
      EXPECT_NE(std::string(e.what()).find((dir_ / "a.json").string() + ":"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(Names(), before);
  {
    FileBatch batch;  // the writer itself fails
    EXPECT_THROW(batch.Write(dir_ / "c.png",
                             [](std::FILE* f) {
                               // Some output comes before the throw, so there is a begun file to
                               // clear away.
                               std::fputs("half", f);
                               throw std::runtime_error("encoder failed");
                             }),
                 std::runtime_error);
  }
  {
    FileBatch batch;  // a directory that does not exist
    EXPECT_THROW(batch.Write(dir_ / "missing" / "d.png", Bytes("x")), FileWriteError);
  }
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Read(dir_ / "a.png"), "old image");
  EXPECT_EQ(Read(dir_ / "a.json"), "old sidecar");
}

TEST(ParallelTasks, RunsEveryTaskOnceOnAsManyWorkersAsAsked) {
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    std::vector<std::atomic<int>> runs(50);
    // More slots than the largest job count, so a worker index that is somewhat too high is
    // counted and reported below instead of writing outside the vector.
    std::vector<std::atomic<int>> workerUsed(8);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> onCaller{0};
    int waits = 0;  // called on this thread only
    ParallelTasks pool;
    pool.jobs = jobs;
    pool.whileWaiting = [&] { ++waits; };
    pool.Run(runs.size(), [&](size_t i, int worker) {
      ++runs[i];
      ++workerUsed[size_t(worker)];
      // Adds 1 when the task runs on the thread that called Run, otherwise 0.
      onCaller += std::this_thread::get_id() == caller;
    });
    for (const auto& r : runs)
      EXPECT_EQ(r, 1);
    for (size_t w = size_t(jobs); w < workerUsed.size(); ++w)
      EXPECT_EQ(workerUsed[w], 0) << w;
    // One worker is the calling thread itself; several leave it to wait.
    EXPECT_EQ(onCaller, jobs == 1 ? 50 : 0);
    // The callback must come at least once even with one job, when the caller is busy running the
    // tasks itself.
    EXPECT_GE(waits, 1);
  }
}

TEST(ParallelTasks, AFailureStopsNewTasksAndTheEarliestFailureIsRethrown) {
  for (const int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    std::atomic<int> started{0};
    ParallelTasks pool;
    pool.jobs = jobs;
    try {
      pool.Run(1000, [&](size_t i, int) {
        ++started;
        // Two neighbouring tasks fail, so that with two workers both errors can be in flight and
        // Run has to choose by task number, not by which came first.
        if (i == 3 || i == 4) throw std::runtime_error("task " + std::to_string(i));
      });
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      // With two workers both 3 and 4 may fail; 3 is the one reported.
      EXPECT_STREQ(e.what(), "task 3");
    }
    // How many tasks start depends on timing with two workers, so only the upper bound is checked.
    EXPECT_LT(started, 1000);
  }
}

}  // namespace
}  // namespace nesoria
