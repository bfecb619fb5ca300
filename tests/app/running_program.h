// The built program running in the background for an end-to-end test: its standard output on
// a pipe the test reads line by line, its standard error in a file, killed if the test ends
// before it does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/program_runner.h"

namespace nesoria {

// The program started in `dir` with its standard output on a pipe we read line by line and
// its standard error in a file.
class RunningProgram {
public:
  // `display`, when given, replaces $DISPLAY for the program (":99").
  RunningProgram(const std::filesystem::path& dir, const std::vector<std::string>& args,
                 const std::string& display = "") {
    errPath_ = std::filesystem::temp_directory_path() /
               ("nesoria_running_err_" + std::to_string(getpid()));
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
      if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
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
    std::filesystem::remove(errPath_);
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
      if (!ReadSome(10))
        std::this_thread::sleep_for(
            std::chrono::milliseconds(5));  // keep the pipe drained meanwhile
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
  std::filesystem::path errPath_;
};

}  // namespace nesoria
