#include "tests/app/x_window_driver.h"

#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace nesoria {

struct XWindowDriver::Connection {
  Display* display = nullptr;
};

namespace {

// The program's windows come and go while we look; a window gone meanwhile is simply skipped.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool HasPid(Display* d, Window w, pid_t pid) {
  const Atom netWmPid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(d, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data) == Success &&
                     data && format == 32 && count == 1 &&
                     pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
  if (data) XFree(data);
  return found;
}

bool Shown(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

}  // namespace

XWindowDriver::XWindowDriver() : x_(std::make_unique<Connection>()) {
  x_->display = XOpenDisplay(nullptr);
  if (x_->display) XSetErrorHandler(IgnoreErrors);
}

XWindowDriver::~XWindowDriver() {
  if (x_->display) XCloseDisplay(x_->display);
}

bool XWindowDriver::Connected() const { return x_->display != nullptr; }

uint64_t XWindowDriver::FindShownWindowOf(pid_t pid, std::chrono::milliseconds timeout) {
  Display* d = x_->display;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      windows.assign(children, children + count);
      if (children) XFree(children);
    }
    for (Window w : windows)
      if (HasPid(d, w, pid) && Shown(d, w)) return w;
    if (std::chrono::steady_clock::now() > deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void XWindowDriver::RequestClose(uint64_t window) {
  Display* d = x_->display;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
}

void XWindowDriver::PressEscape(uint64_t window) {
  Display* d = x_->display;
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = d;
  e.xkey.window = window;
  e.xkey.root = DefaultRootWindow(d);
  e.xkey.subwindow = 0;
  e.xkey.time = CurrentTime;
  e.xkey.x = e.xkey.y = 10;
  e.xkey.x_root = e.xkey.y_root = 10;
  e.xkey.state = 0;
  e.xkey.keycode = XKeysymToKeycode(d, XK_Escape);
  e.xkey.same_screen = True;
  XSendEvent(d, window, True, KeyPressMask, &e);
  XSync(d, False);
}

}  // namespace nesoria
