// The desktop window: the GLFW window, its context, and the key and mouse events it takes.
#include "app/window/desktop_window.h"

#include <cmath>
#include <iostream>
#include <vector>

#include <GLFW/glfw3.h>

#include "app/keys/keyboard.h"
#include "app/overlays/overlays.h"
#include "app/window/monitor_choice.h"
#include "app/window/screenshots.h"

namespace nesoria {

namespace {

static_assert(DesktopWindowOptions{}.width == DesktopWindow::cClientWidth &&
              DesktopWindowOptions{}.height == DesktopWindow::cClientHeight);

GLContextOptions WindowOptions(const DesktopWindowOptions& options) {
  GLContextOptions o;
  o.width = options.width;
  o.height = options.height;
  o.visible = false;  // shown once placed
  o.title = World::cCaption;
  return o;
}

}  // namespace

DesktopWindow::DesktopWindow(const DesktopWindowOptions& options)
    : context_(WindowOptions(options)), options_(options) {
  GLFWwindow* w = context_.Window();
  glfwSetWindowUserPointer(w, this);
  // With vertical sync the swap waits for the display; measurements swap at once, and the
  // caption shows how fast frames come then.
  glfwSwapInterval(options.vsync ? 1 : 0);
  glfwGetFramebufferSize(w, &framebufferWidth_, &framebufferHeight_);
  InstallCallbacks();
  keys_.SetPoll(KeyboardInput);
  keys_.Bind(GLFW_KEY_F11, [this] { ToggleFullScreen(); });
  keys_.Bind(GLFW_KEY_F12, [this] { RequestScreenshot(); });
}

DesktopWindow::~DesktopWindow() {
  context_.MakeCurrent();
  glfwSetWindowUserPointer(context_.Window(), nullptr);
}

DesktopWindow* DesktopWindow::From(GLFWwindow* window) {
  return static_cast<DesktopWindow*>(glfwGetWindowUserPointer(window));
}

void DesktopWindow::InstallCallbacks() {
  GLFWwindow* w = context_.Window();
  glfwSetKeyCallback(w, [](GLFWwindow* win, int key, int, int action, int) {
    if (DesktopWindow* self = From(win)) self->OnKey(key, action);
  });
  glfwSetMouseButtonCallback(w, [](GLFWwindow* win, int button, int action, int mods) {
    if (DesktopWindow* self = From(win)) self->OnMouseButton(button, action, mods);
  });
  glfwSetCursorPosCallback(w, [](GLFWwindow* win, double x, double y) {
    if (DesktopWindow* self = From(win)) self->OnCursorPos(x, y);
  });
  glfwSetWindowRefreshCallback(w, [](GLFWwindow* win) {
    if (DesktopWindow* self = From(win)) self->damaged_ = true;
  });
  glfwSetFramebufferSizeCallback(w, [](GLFWwindow* win, int width, int height) {
    if (DesktopWindow* self = From(win)) {
      self->framebufferWidth_ = width;
      self->framebufferHeight_ = height;
      self->damaged_ = true;
    }
  });
  glfwSetWindowIconifyCallback(w, [](GLFWwindow* win, int iconified) {
    if (DesktopWindow* self = From(win)) {
      self->iconified_ = iconified == GLFW_TRUE;
      self->damaged_ = true;  // the view is back at once when restored
    }
  });
  glfwSetScrollCallback(w, [](GLFWwindow* win, double, double yOffset) {
    if (DesktopWindow* self = From(win)) self->OnScroll(yOffset);
  });
  // Back in the window, the pointer is wherever the server says until it moves again.
  glfwSetCursorEnterCallback(w, [](GLFWwindow* win, int) {
    if (DesktopWindow* self = From(win)) self->cursorKnown_ = false;
  });
}

void DesktopWindow::Show() {
  glfwSetWindowPos(context_.Window(), cLeft, cTop);
  glfwShowWindow(context_.Window());
  if (options_.fullScreen && !FullScreen()) ToggleFullScreen();
  damaged_ = true;
}

bool DesktopWindow::Minimised() const {
  return iconified_ || framebufferWidth_ <= 0 || framebufferHeight_ <= 0;
}

int DesktopWindow::BarPixels() const {
  int width = 0, height = 0;
  glfwGetWindowSize(context_.Window(), &width, &height);
  if (height <= 0) return cBarHeight;
  return int(std::lround(double(cBarHeight) * framebufferHeight_ / height));
}

int DesktopWindow::CurrentMonitorIndex() const {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  std::vector<ScreenRect> rects;
  for (int i = 0; i < count; ++i) {
    ScreenRect r;
    glfwGetMonitorPos(monitors[i], &r.x, &r.y);
    if (const GLFWvidmode* mode = glfwGetVideoMode(monitors[i])) {
      r.width = mode->width;
      r.height = mode->height;
    }
    rects.push_back(r);
  }
  ScreenRect window;
  glfwGetWindowPos(context_.Window(), &window.x, &window.y);
  glfwGetWindowSize(context_.Window(), &window.width, &window.height);
  return MonitorUnder(window, rects);
}

bool DesktopWindow::FullScreen() const {
  return glfwGetWindowMonitor(context_.Window()) != nullptr;
}

void DesktopWindow::ToggleFullScreen() {
  GLFWwindow* w = context_.Window();
  if (FullScreen()) {
    glfwSetWindowMonitor(w, nullptr, windowedX_, windowedY_, windowedW_, windowedH_,
                         GLFW_DONT_CARE);
  } else {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    const int index = CurrentMonitorIndex();
    if (index < 0 || index >= count) return;  // no monitor to fill
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[index]);
    if (!mode) return;
    glfwGetWindowPos(w, &windowedX_, &windowedY_);
    glfwGetWindowSize(w, &windowedW_, &windowedH_);
    glfwSetWindowMonitor(w, monitors[index], 0, 0, mode->width, mode->height, mode->refreshRate);
  }
  // A new window mode may reset the swap interval.
  glfwSwapInterval(options_.vsync ? 1 : 0);
  damaged_ = true;
}

double DesktopWindow::RefreshRate() const {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  const int index = CurrentMonitorIndex();
  if (index < 0 || index >= count) return 0;
  const GLFWvidmode* mode = glfwGetVideoMode(monitors[index]);
  return mode ? mode->refreshRate : 0;
}

void DesktopWindow::SetCaption(const std::string& text) {
  glfwSetWindowTitle(context_.Window(), text.c_str());
}

bool DesktopWindow::CloseRequested() const { return glfwWindowShouldClose(context_.Window()); }

void DesktopWindow::OnKey(int key, int action) {
  damaged_ = true;
  keys_.KeyEvent(key, action, overlays_ && overlays_->WantsKeyboard(), Flying());
}

void DesktopWindow::RequestScreenshot() {
  if (!screenshots_) return;
  screenshots_->RequestInFolder([this](bool ok, const std::string& message) {
    if (overlays_) overlays_->Notices().Show(message, ok ? 5.0 : 15.0);
    if (!ok) std::cerr << "nesoria: " << message << std::endl;
    damaged_ = true;
  });
}

bool DesktopWindow::InView(double x, double y) const {
  int w = 0, h = 0;
  glfwGetWindowSize(context_.Window(), &w, &h);
  return x >= 0 && y >= 0 && x < w && y < h - cBarHeight;
}

ShiftState DesktopWindow::CurrentShiftState(int mods) const {
  ShiftState s = 0;
  if (mods & GLFW_MOD_SHIFT) s |= ssShift;
  if (mods & GLFW_MOD_ALT) s |= ssAlt;
  if (mods & GLFW_MOD_CONTROL) s |= ssCtrl;
  if (buttonsDown_ & (1 << GLFW_MOUSE_BUTTON_LEFT)) s |= ssLeft;
  if (buttonsDown_ & (1 << GLFW_MOUSE_BUTTON_RIGHT)) s |= ssRight;
  if (buttonsDown_ & (1 << GLFW_MOUSE_BUTTON_MIDDLE)) s |= ssMiddle;
  return s;
}

void DesktopWindow::CursorPosition(double& x, double& y) {
  if (!cursorKnown_) {
    glfwGetCursorPos(context_.Window(), &cursorX_, &cursorY_);
    cursorKnown_ = true;
  }
  x = cursorX_;
  y = cursorY_;
}

void DesktopWindow::OnMouseButton(int button, int action, int) {
  // Where the pointer was when the button went down, as the events before it told: at a few
  // frames a second, events come in batches, and the server's pointer may be far on by now.
  double x = 0, y = 0;
  CursorPosition(x, y);
  if (button >= 0 && button < 31) {
    if (action == GLFW_PRESS)
      buttonsDown_ |= 1 << button;
    else
      buttonsDown_ &= ~(1 << button);
  }
  const bool anyHeld = CurrentShiftState(0) & (ssLeft | ssRight | ssMiddle);
  if (action == GLFW_PRESS) {
    // The view only hears the mouse while it is shown, like a disabled control, and not
    // through the panel: judged where the pointer is now, not where the last frame saw it.
    if (!Flying() || !InView(x, y) || (overlays_ && overlays_->TakesMouseAt(x, y))) return;
    if (overlays_ && overlays_->Map().Contains(float(x), float(y))) {
      // A click on the map flies there (the move is made at the start of the next frame); it
      // starts no drag of the view.
      if (button == GLFW_MOUSE_BUTTON_LEFT)
        if (const auto to = overlays_->Map().FramePositionAt(float(x), float(y)))
          world_->MoveCameraTo(to->first, to->second);
      return;
    }
    dragFromView_ = true;  // the view keeps the mouse until every button is up
    world_->Flight().MouseDown(int32_t(std::floor(x)), int32_t(std::floor(y)));
  } else if (!anyHeld) {
    dragFromView_ = false;
  }
}

void DesktopWindow::OnCursorPos(double x, double y) {
  cursorX_ = x;
  cursorY_ = y;
  cursorKnown_ = true;
  if (!Flying()) return;
  const ShiftState s = CurrentShiftState(0);
  const bool anyHeld = s & (ssLeft | ssRight | ssMiddle);
  // A drag that began in the view follows the mouse anywhere; one that began elsewhere (the
  // bar) never reaches the view.
  if (anyHeld ? !dragFromView_ : !InView(x, y)) return;
  int mods = 0;
  GLFWwindow* w = context_.Window();
  if (glfwGetKey(w, GLFW_KEY_LEFT_SHIFT) == GLFW_PRESS ||
      glfwGetKey(w, GLFW_KEY_RIGHT_SHIFT) == GLFW_PRESS)
    mods |= GLFW_MOD_SHIFT;
  world_->Flight().MouseMove(CurrentShiftState(mods), int32_t(std::floor(x)),
                             int32_t(std::floor(y)));
}

void DesktopWindow::OnScroll(double yOffset) {
  double x = 0, y = 0;
  CursorPosition(x, y);
  // The wheel over the panel scrolls the panel (ImGui has it too), and nothing else.
  if (overlays_ && overlays_->TakesMouseAt(x, y)) {
    scrollRest_ = 0;
    return;
  }
  // Whole steps only: a touchpad sends fractions, which add up.
  scrollRest_ += yOffset;
  const int steps = int(scrollRest_);
  scrollRest_ -= steps;
  if (steps == 0 || !Flying()) return;
  if (overlays_ && overlays_->Map().Contains(float(x), float(y)))
    overlays_->Map().Zoom(steps);
  else
    world_->Flight().StepSpeed(steps);
  damaged_ = true;
}

}  // namespace nesoria
