// Holds one connection to the test display from the first test that needs it to the last
// (CTest fixture "x_display"). An X server without -noreset, as xvfb-run starts it, resets
// itself whenever its last client leaves, and a client that has connected but not yet sent
// its connection setup at that moment is dropped: XOpenDisplay fails. With many test processes
// connecting and leaving on one display, on a busy machine, that happens now and then. A
// server with a client always connected never resets.
//
//   x_display_keeper hold DIR     connects to $DISPLAY, leaves a process holding the
//                                 connection, and returns once it holds it
//   x_display_keeper release DIR  tells that process to let go
//
// The holder ends by itself when the server goes away or after cMaxHold. DIR holds the FIFO
// through which it is told to let go, one per display.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Longer than any test run; only a holder whose release never came lives this long.
constexpr auto cMaxHold = std::chrono::hours(2);
// A display just started may take a moment before it accepts a connection.
constexpr int cConnectAttempts = 20;
constexpr auto cConnectPause = std::chrono::milliseconds(250);

std::string FifoPath(const std::string& dir) {
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  for (char& c : display)
    if (c == '/' || c == ':') c = '_';
  return dir + "/x_display_keeper" + display + ".fifo";
}

std::string gFifo;  // the holder's, removed when it ends

// The server went away: nothing left to hold.
int ServerGone(Display*) {
  unlink(gFifo.c_str());
  _exit(0);
}

int Hold(const std::string& fifo) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    std::puts("x_display_keeper: no DISPLAY set; nothing to hold");
    return 0;
  }
  Display* display = nullptr;
  for (int i = 0; i < cConnectAttempts && !display; ++i) {
    if (i > 0) std::this_thread::sleep_for(cConnectPause);
    display = XOpenDisplay(nullptr);
  }
  if (!display) {
    // The tests that need the display say so themselves; holding it is only a help.
    std::printf("x_display_keeper: cannot connect to %s; nothing to hold\n", name);
    return 0;
  }
  XSetIOErrorHandler(ServerGone);

  gFifo = fifo;
  unlink(fifo.c_str());  // left by a holder that was killed
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    std::fprintf(stderr, "x_display_keeper: cannot make %s: %s\n", fifo.c_str(),
                 std::strerror(errno));
    return 1;
  }
  int ready[2];
  if (pipe(ready) != 0) return 1;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid > 0) {
    // Back to the test runner once the holder is on its own (and no longer holds our output).
    close(ready[1]);
    char c = 0;
    const bool held = read(ready[0], &c, 1) == 1;
    std::printf("x_display_keeper: %s\n",
                held ? (std::string("holding ") + name).c_str() : "the holder failed");
    std::fflush(stdout);
    _exit(held ? 0 : 1);
  }

  // The holder: its own session, no terminal, nothing of the runner's kept open.
  close(ready[0]);
  setsid();
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  if (null > STDERR_FILENO) close(null);
  const int stop = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (stop < 0) _exit(1);
  const char one = 1;
  if (write(ready[1], &one, 1) != 1) _exit(1);
  close(ready[1]);

  pollfd fds[2] = {{stop, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
  const auto end = std::chrono::steady_clock::now() + cMaxHold;
  while (std::chrono::steady_clock::now() < end) {
    if (poll(fds, 2, 60'000) < 0 && errno != EINTR) break;
    if (fds[0].revents & (POLLIN | POLLHUP)) break;  // told to let go
    if (fds[1].revents) {
      // Nothing is selected, so only the connection's end (or an error) arrives; Xlib calls
      // ServerGone when the server has gone.
      while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
      }
    }
  }
  unlink(fifo.c_str());
  _exit(0);  // the server sees the connection close; no clean-up of ours is needed
}

int Release(const std::string& fifo) {
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) {
    std::puts("x_display_keeper: nothing held");  // no holder, or it has ended already
    return 0;
  }
  const char one = 1;
  const bool told = write(fd, &one, 1) == 1;
  close(fd);
  std::puts(told ? "x_display_keeper: released" : "x_display_keeper: nothing held");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc == 3 ? argv[1] : "";
  if (command == "hold") return Hold(FifoPath(argv[2]));
  if (command == "release") return Release(FifoPath(argv[2]));
  std::fputs("usage: x_display_keeper hold|release DIR\n", stderr);
  return 2;
}
