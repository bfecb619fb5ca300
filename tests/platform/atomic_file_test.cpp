// Tests of files written whole: replacement, failures, the umask left alone, claimed names.
#include "platform/files/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir_test.h"

// Every call of umask() in this test program is counted here (this definition takes the C
// library's place): the umask is process-wide, so a writer that sets it, even for a moment,
// changes the mode of files that other threads create meanwhile.
std::atomic<int> gUmaskCalls{0};
extern "C" mode_t umask(mode_t mask) noexcept {
  ++gUmaskCalls;
  return mode_t(syscall(SYS_umask, mask));
}

namespace nesoria {
namespace {

namespace fs = std::filesystem;

using AtomicFileTest = ScratchDirTest;

TEST_F(AtomicFileTest, ACompleteWriteReplacesTheFileAndLeavesNothingElse) {
  Write(dir_ / "a.png", "old");
  const std::string text = "new contents";
  WriteFileAtomically(dir_ / "a.png",
                      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(Read(dir_ / "a.png"), text);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.png"});
}

// Each way a write can fail leaves the earlier file as it was, and no partial file.
TEST_F(AtomicFileTest, AFailedWriteLeavesTheEarlierFileAndNoPartialFile) {
  Write(dir_ / "a.png", "old");
  // The writer itself gives up half way.
  EXPECT_THROW(WriteFileAtomically(dir_ / "a.png",
                                   [](std::FILE* f) {
                                     std::fputs("half", f);
                                     throw FileWriteError("the encoder failed");
                                   }),
               FileWriteError);
  EXPECT_EQ(Read(dir_ / "a.png"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.png"});

  // The disk is full: a file size limit makes the kernel refuse the bytes as a full disk
  // would (EFBIG instead of ENOSPC), which only the flush at the end may notice.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<uint8_t> big(100000, 7);
  try {
    WriteFileAtomically(dir_ / "a.png", big);
    ADD_FAILURE() << "a write beyond the limit succeeded";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("a.png"), std::string::npos) << e.what();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(Read(dir_ / "a.png"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.png"});

  // The directory does not exist: the error names the file.
  try {
    WriteFileAtomically(dir_ / "missing" / "b.png", big);
    ADD_FAILURE() << "a write into a missing directory succeeded";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("missing/b.png"), std::string::npos) << e.what();
  }
}

// Files written at once on many threads get the mode the process's umask gives (as a plain
// open would), and no writer ever touches the umask.
TEST_F(AtomicFileTest, ParallelWritersLeaveTheUmaskAloneAndEveryFileGetsItsMode) {
  const mode_t old = mode_t(syscall(SYS_umask, 027));
  gUmaskCalls = 0;
  constexpr int cThreads = 8, cFiles = 40;
  std::vector<std::thread> writers;
  for (int t = 0; t < cThreads; ++t)
    writers.emplace_back([this, t] {
      for (int i = 0; i < cFiles; ++i) {
        const std::string text = std::to_string(t * 1000 + i);
        WriteFileAtomically(dir_ / (text + ".png"),
                            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
      }
    });
  for (std::thread& w : writers)
    w.join();
  EXPECT_EQ(gUmaskCalls.load(), 0);
  EXPECT_EQ(mode_t(syscall(SYS_umask, old)), mode_t(027));
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    struct stat s {};
    ASSERT_EQ(stat(e.path().c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, mode_t(0640)) << e.path();
    ++files;
  }
  EXPECT_EQ(files, cThreads * cFiles);  // and no temporary file left
}

TEST_F(AtomicFileTest, ClaimedNamesAreFreshAndCountOnWhenTaken) {
  Write(dir_ / "shot.png", "someone else's");
  EXPECT_EQ(ClaimUniqueFile(dir_, "shot", ".png"), dir_ / "shot-2.png");
  EXPECT_EQ(ClaimUniqueFile(dir_, "shot", ".png"), dir_ / "shot-3.png");
  EXPECT_EQ(ClaimUniqueFile(dir_, "other", ".png"), dir_ / "other.png");
  EXPECT_EQ(Read(dir_ / "shot.png"), "someone else's");
  EXPECT_EQ(ClaimUniqueFile(dir_, "shot", ".png", 3), fs::path());  // every name taken
  EXPECT_THROW(ClaimUniqueFile(dir_ / "missing", "shot", ".png"), FileWriteError);
}

}  // namespace
}  // namespace nesoria
