// Closing the program while land tiles are being made, end to end. The built program runs
// under the test's X server; its hidden option --test-hold-land-tile stops it inside a land
// tile of the first ring (start-up) or of the flight and says so, and this test's own X
// client then sends what a window manager or a keyboard would: a close request, or Escape.
// The program must end as usual: exit status 0, nothing on standard error (no sanitizer
// report, no hold left waiting), after finishing only the tile in hand.
//
// The runs fly with --autopilot (long enough never to end by itself) for its closing figures:
// how many frames were shown and how many land tiles were made.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/program_runner.h"
#include "tests/app/x_window_driver.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A hang is a failure, not a slow run: these limits are far beyond any normal run.
constexpr auto cHoldTimeout = 120s;
constexpr auto cExitTimeout = 120s;

// The program started in `dir` with its standard output on a pipe we read line by line and
// its standard error in a file.
class RunningProgram {
public:
  RunningProgram(const fs::path& dir, const std::vector<std::string>& args) {
    errPath_ = fs::temp_directory_path() / ("nesoria_closing_err_" + std::to_string(getpid()));
    // Everything the child needs is made before the fork.
    const char* asan = std::getenv("ASAN_OPTIONS");  // leak checks off: see program_runner.h
    const std::string asanOptions =
        std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    std::vector<char*> argv{const_cast<char*>(NESORIA_PATH)};
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, STDERR_FILENO);
      close(err);
      const int in = open("/dev/null", O_RDONLY);
      dup2(in, STDIN_FILENO);
      close(in);
      setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
      if (chdir(dir.c_str()) != 0) _exit(127);
      execv(NESORIA_PATH, argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~RunningProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    fs::remove(errPath_);
  }
  pid_t Pid() const { return pid_; }

  // The next line on standard output, or "" when none came before `timeout`.
  std::string ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const size_t end = outBuffer_.find('\n');
      if (end != std::string::npos) {
        const std::string line = outBuffer_.substr(0, end);
        outBuffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(int(left.count()))) return "";
    }
  }

  // Waits for the exit; the status, or -1 after a signal or a hang (the program is then killed).
  int Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int raw = 0;
    while (waitpid(pid_, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &raw, 0);
        exited_ = true;
        return -1;
      }
      if (!ReadSome(10)) std::this_thread::sleep_for(5ms);  // keep the pipe drained meanwhile
    }
    exited_ = true;
    while (ReadSome(0)) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // Everything printed on standard output not yet read as a line.
  const std::string& RestOfOut() const { return outBuffer_; }
  std::string Err() const { return Slurp(errPath_); }

private:
  bool ReadSome(int timeoutMs) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    outBuffer_.append(buffer, size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string outBuffer_;
  fs::path errPath_;
};

struct CloseCase {
  const char* name;
  const char* where;  // --test-hold-land-tile
  bool escape;        // else the close button
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosingDuringGeneration : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosingDuringGeneration, EndsCleanlyAfterTheTileInHand) {
  const CloseCase& c = GetParam();
  XWindowDriver x;
  ASSERT_TRUE(x.Connected()) << "no X display";
  RunningProgram program(DATA_DIR, {"--autopilot", "1000", "--test-hold-land-tile", c.where});
  ASSERT_GT(program.Pid(), 0);

  const std::string held = program.ReadLine(cHoldTimeout);
  int heldTile = 0;
  ASSERT_EQ(std::sscanf(held.c_str(), "holding land tile %d", &heldTile), 1)
      << "the program never held a tile: '" << held << "' " << program.Err();
  const uint64_t window = x.FindShownWindowOf(program.Pid(), 10s);
  ASSERT_NE(window, 0u) << "no window of the program";
  if (c.escape)
    x.PressEscape(window);
  else
    x.RequestClose(window);

  const int status = program.Wait(cExitTimeout);
  const std::string err = program.Err();
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");
  long frames = -1, tiles = -1;
  const std::string report = program.RestOfOut();
  const size_t at = report.find("land tiles generated ");
  ASSERT_NE(at, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str(), "frames %ld", &frames), 1) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + at, "land tiles generated %ld", &tiles), 1) << report;
  EXPECT_EQ(tiles, heldTile) << "tiles were made after the one in hand";
  if (std::string(c.where) == "start-up")
    EXPECT_EQ(frames, 0) << "the view started although the user had asked to quit";
  else
    EXPECT_GT(frames, 0);
}

INSTANTIATE_TEST_SUITE_P(CloseButtonAndEscape, ClosingDuringGeneration,
                         ::testing::Values(CloseCase{"CloseButtonDuringStartUp", "start-up", false},
                                           CloseCase{"EscapeDuringStartUp", "start-up", true},
                                           CloseCase{"CloseButtonDuringFlight", "flight", false},
                                           CloseCase{"EscapeDuringFlight", "flight", true}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace nesoria
