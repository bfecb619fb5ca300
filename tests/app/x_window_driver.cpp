// The end-to-end tests' X client: finds the program's window and sends it events.
#include "tests/app/x_window_driver.h"

#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace nesoria {

// Keeps the Xlib types in this source file. The constructor opens the display, the destructor
// closes it, and the other methods work through this one pointer.
struct XWindowDriver::Connection {
  // Stays null when the display could not be opened. Only Connected() and the destructor test for
  // that, so a caller must see Connected() return true before using the other methods.
  Display* display = nullptr;
};

namespace {

// The program's windows come and go while we look; a window gone meanwhile is simply skipped.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// True only if the window carries a single 32-bit _NET_WM_PID equal to `pid`. A window without the
// property, or one already gone, leaves nothing to read and counts as no match.
bool HasPid(Display* d, Window w, pid_t pid) {
  const Atom netWmPid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Xlib hands over items of format 32 as C longs, eight bytes each on 64-bit Linux, hence the
  // cast to unsigned long. The tests for data, format and count must come before it.
  const bool found = XGetWindowProperty(d, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data) == Success &&
                     data && format == 32 && count == 1 &&
                     pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
  if (data) XFree(data);
  return found;
}

// IsViewable means that the window and all its ancestors are mapped, so a window inside an
// unmapped frame is not shown.
bool Shown(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// The windows below `w`, depth first: a window manager puts its frame between the root
// and the program's window.
void CollectWindows(Display* d, Window w, int depth, std::vector<Window>& out) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  // Copied so that Xlib's array is freed before the recursion. A window without children gives a
  // null pointer and a count of 0, hence an empty list.
  const std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  for (Window c : list) {
    out.push_back(c);
    // The depth counts the further levels: called on the root with 2, this lists its children,
    // grandchildren and great-grandchildren.
    if (depth > 0) CollectWindows(d, c, depth - 1, out);
  }
}

// A client message of 32-bit items about `window`: `first`, then the time (CurrentTime).
XEvent ClientMessageAbout(Display* d, Window window, const char* messageType, long first) {
  // Zeroed, so the items of the message that are not set below go out as 0.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, messageType, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = first;
  e.xclient.data.l[1] = CurrentTime;
  return e;
}

// `type` is KeyPress or KeyRelease and also picks the event mask. With propagation on, the event
// climbs to the window's ancestors if no client selected such events on the window itself.
void SendKey(Display* d, Window window, unsigned long keysym, int type) {
  XEvent e{};
  e.xkey.type = type;
  e.xkey.display = d;
  e.xkey.window = window;
  e.xkey.root = DefaultRootWindow(d);
  e.xkey.subwindow = 0;
  e.xkey.time = CurrentTime;
  e.xkey.x = e.xkey.y = 10;
  e.xkey.x_root = e.xkey.y_root = 10;
  e.xkey.state = 0;
  // An event carries a keycode, not a keysym, so the receiver translates it back through the
  // keyboard map. The state of 0 above means that no modifier is held.
  e.xkey.keycode = XKeysymToKeycode(d, keysym);
  e.xkey.same_screen = True;
  XSendEvent(d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  // Waits until the server has handled the request, not until the program has acted on the event.
  XSync(d, False);
}

}  // namespace

XWindowDriver::XWindowDriver(const std::string& display) : x_(std::make_unique<Connection>()) {
  x_->display = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  // Xlib's default handler ends the process on an error such as a window that has vanished. The
  // replacement applies to the whole process, not just to this connection.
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
    std::vector<Window> windows;
    CollectWindows(d, DefaultRootWindow(d), 2, windows);
    for (Window w : windows)
      if (HasPid(d, w, pid) && Shown(d, w)) return w;
    // Tested after a scan, so even a zero timeout looks once. No window has the id 0, which leaves
    // it free to mean none.
    if (std::chrono::steady_clock::now() > deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void XWindowDriver::RequestClose(uint64_t window) {
  Display* d = x_->display;
  XEvent e = ClientMessageAbout(d, window, "WM_PROTOCOLS",
                                long(XInternAtom(d, "WM_DELETE_WINDOW", False)));
  // With an empty event mask the server delivers the message to the client that created the
  // window, whatever events it selected.
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
}

void XWindowDriver::PressEscape(uint64_t window) {
  SendKey(x_->display, window, XK_Escape, KeyPress);
}

void XWindowDriver::TypeKey(uint64_t window, unsigned long keysym) {
  SendKey(x_->display, window, keysym, KeyPress);
  SendKey(x_->display, window, keysym, KeyRelease);
}

void XWindowDriver::ClickAt(uint64_t window, int x, int y) {
  Display* d = x_->display;
  // The pointer itself moves there: the program asks the server where it is.
  XWarpPointer(d, None, window, 0, 0, 0, 0, x, y);
  // The warp must be done before the button events go out, or the program could ask for the
  // pointer and get its old position.
  XSync(d, False);
  Window child = 0;
  int rootX = 0, rootY = 0;
  // The event carries the point in root coordinates too, and these have to agree with where the
  // pointer now is.
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = rootX;
    e.xbutton.y_root = rootY;
    // X reports the buttons as they were just before the event: none at the press, button 1 at the
    // release.
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(d, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(d, False);
  }
}

void XWindowDriver::Minimise(uint64_t window) {
  Display* d = x_->display;
  XIconifyWindow(d, window, DefaultScreen(d));
  XSync(d, False);
}

void XWindowDriver::Restore(uint64_t window) {
  Display* d = x_->display;
  // EWMH: ask the window manager to activate (and so de-iconify) it, as a pager would (2).
  XEvent e = ClientMessageAbout(d, window, "_NET_ACTIVE_WINDOW", 2);
  // Goes to the root window, where these masks reach the window manager, rather than to the
  // program.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XMapWindow(d, window);
  XSync(d, False);
}

std::string XWindowDriver::Caption(uint64_t window) {
  Display* d = x_->display;
  const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string caption;
  // The length is in 32-bit units, so 1024 reads at most 4096 bytes of the caption. A property of
  // a type other than UTF8_STRING gives no data.
  if (XGetWindowProperty(d, window, name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8)
    caption.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  // Falls back on the older WM_NAME property, which XFetchName reads.
  if (caption.empty()) {
    char* legacy = nullptr;
    if (XFetchName(d, window, &legacy) && legacy) caption = legacy;
    if (legacy) XFree(legacy);
  }
  return caption;
}

bool XWindowDriver::WindowManagerRunning() {
  Display* d = x_->display;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool running = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data) == Success &&
                       data && count == 1;
  if (data) XFree(data);
  return running;
}

bool XWindowDriver::AnyPixel(uint64_t window, int x, int y, int width, int height,
                             const std::function<bool(int r, int g, int b)>& match) {
  XImage* image =
      XGetImage(x_->display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  // No image comes back if, for example, the window has gone or is not viewable; that counts as no
  // match.
  if (!image) return false;
  // A channel's value from the pixel, by its mask (8 bits a channel on a 24-bit screen).
  auto channel = [](unsigned long pixel, unsigned long mask) {
    // Shifts the mask down to its lowest set bit: 0xff0000 becomes 0xff after 16 steps, so pixel
    // 0x336699 gives 0x33. A mask of 0 skips the loop and gives 0.
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return int((pixel >> shift) & mask);
  };
  bool found = false;
  for (int j = 0; j < height && !found; ++j)
    for (int i = 0; i < width && !found; ++i) {
      // Image coordinates start at the rectangle's corner: (0, 0) here is the window's (x, y).
      const unsigned long p = XGetPixel(image, i, j);
      found = match(channel(p, image->red_mask), channel(p, image->green_mask),
                    channel(p, image->blue_mask));
    }
  XDestroyImage(image);
  return found;
}

}  // namespace nesoria
