// The end-to-end tests' own X client: it finds the program's window by its process id and
// sends it what a window manager, a keyboard and a mouse would: a close request
// (WM_DELETE_WINDOW), key presses, a click at a point of the window; it asks the window
// manager to minimise and restore the window, and reads the window's caption. Xlib stays
// inside the source file: its macros clash with GoogleTest.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nesoria {

class XWindowDriver {
public:
  // Connects to `display` (":99"), or to $DISPLAY when none is given; Connected() tells
  // whether that worked.
  explicit XWindowDriver(const std::string& display = "");
  ~XWindowDriver();
  XWindowDriver(const XWindowDriver&) = delete;
  XWindowDriver& operator=(const XWindowDriver&) = delete;
  bool Connected() const;

  // The shown top-level window of process `pid`, waiting up to `timeout`; 0 if there is none.
  // A window manager's frame around it is looked through.
  uint64_t FindShownWindowOf(pid_t pid, std::chrono::milliseconds timeout);
  // What a window manager sends when the user clicks the close button.
  void RequestClose(uint64_t window);
  // Escape goes down and stays down, as a finger on the key would hold it for a while.
  void PressEscape(uint64_t window);
  // A key (an X keysym such as XK_m) pressed and released.
  void TypeKey(uint64_t window, unsigned long keysym);
  // The pointer moved to (x, y) of the window and the left button clicked there.
  void ClickAt(uint64_t window, int x, int y);
  // Asks the window manager to minimise the window (ICCCM WM_CHANGE_STATE), or to show it
  // again.
  void Minimise(uint64_t window);
  void Restore(uint64_t window);
  // The window's caption ("" when it has none or has gone).
  std::string Caption(uint64_t window);
  // Whether a window manager runs on the display (EWMH _NET_SUPPORTING_WM_CHECK).
  bool WindowManagerRunning();
  // Whether some pixel of the window's rectangle (x, y, width, height) as shown now has a
  // colour for which `match(r, g, b)` holds.
  bool AnyPixel(uint64_t window, int x, int y, int width, int height,
                const std::function<bool(int r, int g, int b)>& match);

private:
  struct Connection;
  std::unique_ptr<Connection> x_;
};

}  // namespace nesoria
