// The end-to-end tests' own X client: it finds the program's window by its process id and
// sends it what a window manager and a keyboard would, a close request (WM_DELETE_WINDOW)
// and a key press. Xlib stays inside the source file: its macros clash with GoogleTest.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace nesoria {

class XWindowDriver {
public:
  // Connects to $DISPLAY; Connected() tells whether that worked.
  XWindowDriver();
  ~XWindowDriver();
  XWindowDriver(const XWindowDriver&) = delete;
  XWindowDriver& operator=(const XWindowDriver&) = delete;
  bool Connected() const;

  // The shown top-level window of process `pid`, waiting up to `timeout`; 0 if there is none.
  uint64_t FindShownWindowOf(pid_t pid, std::chrono::milliseconds timeout);
  // What a window manager sends when the user clicks the close button.
  void RequestClose(uint64_t window);
  // Escape goes down and stays down, as a finger on the key would hold it for a while.
  void PressEscape(uint64_t window);

private:
  struct Connection;
  std::unique_ptr<Connection> x_;
};

}  // namespace nesoria
