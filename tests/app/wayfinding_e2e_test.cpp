// The program end to end, as a user finds their way in it: frames paced when the window stands
// still, none drawn while it is minimised (under a window manager, in an X server of the
// test's own), and a click on the map that moves the camera. Events come from the test's own
// X client, as in the closing tests.
//
// What these tests assert cannot fail on a slow or busy machine: the caption's frame rate has
// an upper bound only (a slow machine draws fewer frames, never more), and a minimised window
// draws no frame at all, counted in the caption. Processor time is printed, not asserted:
// what it costs depends on the machine and on what else shares it, so no bound on it holds
// everywhere: `make idle` checks it on an optimised build (NESORIA_IDLE_CPU_LIMIT for the idle
// window, 5 % of a core for the minimised one).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/program_runner.h"
#include "tests/app/running_program.h"
#include "tests/app/x_window_driver.h"

namespace nesoria {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A hang is a failure, not a slow run: these limits are far beyond any normal run.
constexpr auto cStartTimeout = 180s;
constexpr auto cChangeTimeout = 60s;

// An X server of the test's own, with a window manager: minimising needs one, and the other
// tests must not get one in their server.
class OwnXServer {
public:
  OwnXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c[16];
      const ssize_t n = read(fds[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') != std::string::npos)
      display_ = ":" + number.substr(0, number.find('\n'));
  }
  ~OwnXServer() {
    for (pid_t pid : {windowManager_, xvfb_})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
  }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  const std::string& Display() const { return display_; }

  // Starts openbox and waits until it manages the screen.
  bool StartWindowManager() {
    if (display_.empty()) return false;
    windowManager_ = fork();
    if (windowManager_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      setenv("DISPLAY", display_.c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    XWindowDriver x(display_);
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
      if (x.Connected() && x.WindowManagerRunning()) return true;
      if (waitpid(windowManager_, nullptr, WNOHANG) == windowManager_) {
        windowManager_ = -1;
        return false;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

private:
  pid_t xvfb_ = -1;
  pid_t windowManager_ = -1;
  std::string display_;
};

// The caption's status line: "%.1f FPS - %d  %s: %d%%".
struct Status {
  bool valid = false;
  double fps = 0;
  bool idle = false;
};

Status ReadStatus(XWindowDriver& x, uint64_t window) {
  const std::string caption = x.Caption(window);
  Status s;
  int triangles = 0, progress = 0;
  char task[64] = {};
  s.valid = std::sscanf(caption.c_str(), "%lf FPS - %d  %63[^:]: %d%%", &s.fps, &triangles, task,
                        &progress) == 4;
  s.idle = s.valid && std::string(task) == "Idle";
  return s;
}

bool WaitForStatus(XWindowDriver& x, uint64_t window, const std::function<bool(const Status&)>& ok,
                   std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    const Status s = ReadStatus(x, window);
    if (s.valid && ok(s)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Processor time the process has used, user and system, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // Fields after the command name (which may hold blanks) start at state, field 3.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;)
    fields.push_back(f);
  if (fields.size() < 13) return 0;
  const double ticks = double(sysconf(_SC_CLK_TCK));
  return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;  // utime, stime
}

// The caption's frame rates every half second for `span`, and the share of one core used.
struct Watch {
  std::vector<double> fps;
  double cpuShare = 0;
};

Watch WatchFor(XWindowDriver& x, uint64_t window, pid_t pid, std::chrono::seconds span) {
  Watch w;
  const double cpu0 = CpuSeconds(pid);
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < span) {
    std::this_thread::sleep_for(500ms);
    const Status s = ReadStatus(x, window);
    if (s.valid) w.fps.push_back(s.fps);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  w.cpuShare = (CpuSeconds(pid) - cpu0) / wall;
  return w;
}

std::string List(const std::vector<double>& v) {
  std::string s;
  for (double d : v)
    s += std::to_string(d).substr(0, 5) + " ";
  return s;
}

TEST(PacedFrames, AnIdleWindowIsPacedToTheDisplayAndAMinimisedOneDrawsNothing) {
  OwnXServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  ASSERT_TRUE(server.StartWindowManager())
      << "openbox did not start (scripts/install-deps.sh installs it)";
  XWindowDriver x(server.Display());
  ASSERT_TRUE(x.Connected());
  RunningProgram program(DATA_DIR, {}, server.Display());
  ASSERT_GT(program.Pid(), 0);
  const uint64_t window = x.FindShownWindowOf(program.Pid(), cStartTimeout);
  ASSERT_NE(window, 0u) << program.Err();
  ASSERT_TRUE(WaitForStatus(
      x, window, [](const Status& s) { return s.idle && s.fps > 0; }, cStartTimeout))
      << "the view never started: " << x.Caption(window) << " " << program.Err();

  // `make idle` measures the processor time, which wants long windows; the frame-rate ceiling
  // and the minimised window's zero frames are seen within three seconds of captions. Each
  // caption counts whole frames in about 500 ms, so one reads 60 or 62 at 60 a second, and six
  // of them may average near 62 by chance; twenty average within 61. A window drawn unpaced
  // shows hundreds, one paced wrongly 86.
  const bool measuring = std::getenv("NESORIA_IDLE_CPU_LIMIT") != nullptr;
  const std::chrono::seconds span = measuring ? 10s : 3s;
  const double ceiling = measuring ? 61.0 : 62.5;
  // Standing still: no more frames than the display shows (60 a second: Xvfb tells no rate).
  const Watch idle = WatchFor(x, window, program.Pid(), span);
  ASSERT_GE(idle.fps.size(), 5u);
  const double mean =
      std::accumulate(idle.fps.begin(), idle.fps.end(), 0.0) / double(idle.fps.size());
  EXPECT_LE(mean, ceiling) << List(idle.fps);
  std::printf("idle: %.1f FPS on average (%s), %.0f %% of a core\n", mean, List(idle.fps).c_str(),
              100 * idle.cpuShare);
  // `make idle` asks for the bound on an optimised build, where it is a measurement.
  if (const char* limit = std::getenv("NESORIA_IDLE_CPU_LIMIT")) {
    EXPECT_LT(idle.cpuShare, std::stod(limit)) << "idle processor time above the bound";
  }

  // Minimised: no frame drawn, the timer waiting. The caption keeps coming every 500 ms.
  x.Minimise(window);
  ASSERT_TRUE(WaitForStatus(
      x, window, [](const Status& s) { return s.fps == 0; }, cChangeTimeout))
      << "frames are still drawn while minimised: " << x.Caption(window);
  const Watch minimised = WatchFor(x, window, program.Pid(), span);
  std::printf("minimised: %.1f %% of a core (%s)\n", 100 * minimised.cpuShare,
              List(minimised.fps).c_str());
  if (std::getenv("NESORIA_IDLE_CPU_LIMIT")) {
    EXPECT_LT(minimised.cpuShare, 0.05) << "processor time while minimised above the bound";
  }
  for (double fps : minimised.fps)
    EXPECT_EQ(fps, 0) << "a frame was drawn while minimised";

  // Restored: the view is back, frames come again.
  x.Restore(window);
  EXPECT_TRUE(WaitForStatus(
      x, window, [](const Status& s) { return s.fps > 0; }, cChangeTimeout))
      << x.Caption(window);

  x.RequestClose(window);
  EXPECT_EQ(program.Wait(cChangeTimeout), 0) << program.Err();
  EXPECT_EQ(program.Err(), "");
}

// The camera's frame X at the end of a flight, from the autopilot's line; NaN if missing.
double FinalFrameX(const std::string& report) {
  const size_t at = report.find("camera at ");
  double x = std::nan(""), y = 0, z = 0;
  if (at != std::string::npos)
    std::sscanf(report.c_str() + at, "camera at %lf,%lf,%lf", &x, &y, &z);
  return x;
}

TEST(MapClick, AClickOnTheMapMovesTheCameraThere) {
  XWindowDriver x;
  ASSERT_TRUE(x.Connected()) << "no X display";
  // The autopilot flies north (+Z) and prints where the flight ended; frame X changes only
  // when the camera is moved sideways.
  RunningProgram program(DATA_DIR, {"--autopilot", "1000"});
  ASSERT_GT(program.Pid(), 0);
  const uint64_t window = x.FindShownWindowOf(program.Pid(), cStartTimeout);
  ASSERT_NE(window, 0u) << program.Err();
  ASSERT_TRUE(WaitForStatus(
      x, window, [](const Status& s) { return s.idle && s.fps > 0; }, cStartTimeout))
      << x.Caption(window) << " " << program.Err();

  // The map is centred in the 3D view (626 x 488 above the bar) on the camera, which is a
  // red arrow: it is on show once that red is there, and gone while the ring of a new place
  // is made behind the waiting message.
  constexpr int cViewCentreX = 626 / 2, cViewCentreY = 488 / 2;
  const auto mapShown = [&] {
    return x.AnyPixel(window, cViewCentreX - 15, cViewCentreY - 30, 30, 60,
                      [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; });
  };
  const auto waitFor = [&](bool shown, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (mapShown() == shown) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  };
  x.TypeKey(window, XK_m);
  ASSERT_TRUE(waitFor(true, cStartTimeout)) << "the map never showed";
  // North is up: 60 pixels right of the centre lies east, terrain +x, which is frame -X.
  x.ClickAt(window, cViewCentreX + 60, cViewCentreY);
  // The ring around the new place is made (it may need no new tile at all, and then the map
  // never goes), then flight goes on with the map still open.
  waitFor(false, 10s);
  ASSERT_TRUE(waitFor(true, cStartTimeout)) << "flight did not go on";
  x.RequestClose(window);
  ASSERT_EQ(program.Wait(cChangeTimeout), 0) << program.Err();
  const std::string report = program.RestOfOut();
  const double finalX = FinalFrameX(report);
  // At the map's default zoom 60 pixels are some 150 terrain units; the flight started at 16.
  EXPECT_LT(finalX, 16 - 100) << report;
  EXPECT_GT(finalX, 16 - 220) << report;
}

}  // namespace
}  // namespace nesoria
