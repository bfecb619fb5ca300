// The desktop window: a GLFW window with an OpenGL compatibility context (with stencil) and
// what comes in through it. Its area is the 3D view above a bar of 25 pixels. Key events go
// through the table of keys (app/keys/key_table.h), whose owners bind their handlers into the
// window's bindings; the window binds its own (F11 full screen, F12 screenshot) and feeds the
// key poll. Mouse events over the view go to the world while it renders, or to the overlay
// under the mouse; the mouse wheel sets the flight speed (or zooms the map under it). The
// mouse over the panel stays there. What is drawn in it is the frame loop's
// (app/run/frame_loop.h). Main thread only.
#pragma once

#include <string>

#include "app/keys/key_table.h"
#include "app/world/world.h"
#include "platform/gl/gl_context.h"

struct GLFWwindow;

namespace nesoria {

class Overlays;
class Screenshots;

struct DesktopWindowOptions {
  // The client area's size in pixels at the start (the design's 626 x 513 by default).
  int width = 626;
  int height = 513;
  bool fullScreen = false;  // start in full screen on the monitor the window opens on
  bool vsync = false;       // swap with vertical sync (a swap interval of 1)
};

class DesktopWindow : public WindowHost {
public:
  static constexpr int cClientWidth = 626;  // the 634 x 540 window less its frame
  static constexpr int cClientHeight = 513;
  static constexpr int cLeft = 210;
  static constexpr int cTop = 150;
  static constexpr int cBarHeight = 25;

  // Opens the window hidden (it shows with Show). Throws GLError without a display.
  explicit DesktopWindow(const DesktopWindowOptions& options = {});
  ~DesktopWindow() override;
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Where input goes: the world whose view receives the mouse and keys, the overlays over it
  // and the screenshots F12 asks for. Any may be null (nothing is routed there).
  void Attach(World* world, Overlays* overlays, Screenshots* screenshots) {
    world_ = world;
    overlays_ = overlays;
    screenshots_ = screenshots;
  }
  // The key bindings that key events are routed through: the owners of the keys bind theirs
  // at start-up.
  KeyBindings& Keys() { return keys_; }
  // Places the window and shows it (in full screen when the options ask for it).
  void Show();

  // WindowHost.
  void SetCaption(const std::string& text) override;
  void Terminate() override { terminated_ = true; }
  bool CloseRequested() const override;

  bool Terminated() const { return terminated_; }
  // Something covered, resized or changed the window since the last paint.
  bool Damaged() const { return damaged_; }
  void SetDamaged() { damaged_ = true; }
  void ClearDamage() { damaged_ = false; }
  // Minimised, or without area: nothing is drawn then.
  bool Minimised() const;
  // The framebuffer's size in pixels and the bar's height in framebuffer pixels.
  int FramebufferWidth() const { return framebufferWidth_; }
  int FramebufferHeight() const { return framebufferHeight_; }
  int BarPixels() const;

  // Full screen on the monitor the window is on, or back to the window it was (F11).
  void ToggleFullScreen();
  bool FullScreen() const;
  // Refresh rate of the monitor the window is on, Hz; 0 when unknown.
  double RefreshRate() const;

  // Shows the picture drawn since the last swap.
  void Swap() { context_.SwapBuffers(); }
  // The swap waits for the display's vertical sync (a swap interval of 1).
  bool VerticalSync() const { return options_.vsync; }

  GLContext& Context() { return context_; }
  GLFWwindow* Window() const { return context_.Window(); }

private:
  static DesktopWindow* From(GLFWwindow* window);
  void InstallCallbacks();
  void OnKey(int key, int action);
  void RequestScreenshot();
  void OnMouseButton(int button, int action, int mods);
  void OnCursorPos(double x, double y);
  void OnScroll(double yOffset);
  bool InView(double x, double y) const;
  // Modifier keys of `mods` and the mouse buttons down, as the events so far told them.
  ShiftState CurrentShiftState(int mods) const;
  // The pointer's position as the events so far told it (asked of the window system when no
  // event has told it yet).
  void CursorPosition(double& x, double& y);
  int CurrentMonitorIndex() const;
  bool Flying() const { return world_ && world_->Rendering(); }

  GLContext context_;
  DesktopWindowOptions options_;
  World* world_ = nullptr;
  Overlays* overlays_ = nullptr;
  Screenshots* screenshots_ = nullptr;
  KeyBindings keys_;
  bool terminated_ = false;
  bool damaged_ = true;
  bool dragFromView_ = false;
  bool iconified_ = false;
  int framebufferWidth_ = 0, framebufferHeight_ = 0;
  double scrollRest_ = 0;  // wheel movement not yet a whole step (touchpads)
  // The pointer and the mouse buttons, followed event by event (window pixels; bit b for
  // GLFW button b).
  double cursorX_ = 0, cursorY_ = 0;
  bool cursorKnown_ = false;
  int buttonsDown_ = 0;
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
};

}  // namespace nesoria
