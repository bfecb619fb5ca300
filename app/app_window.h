// The desktop window: a GLFW window with an OpenGL compatibility context (with stencil), the
// 3D view above a bar of 25 pixels that shows the camera position, and the waiting message
// while the view is hidden. The bar, the message and the F1 settings panel are drawn with Dear
// ImGui. Key events feed the key poll; mouse events over the view go to the main window while
// it renders; F12 saves a screenshot. Keys typed into the panel and the mouse over it stay
// there. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/settings_panel.h"
#include "platform/bitmap.h"
#include "platform/gl_context.h"

struct GLFWwindow;
struct ImFont;

namespace nesoria {

class AppWindow : public WindowHost {
public:
  static constexpr int cClientWidth = 626;  // the 634 x 540 window less its frame
  static constexpr int cClientHeight = 513;
  static constexpr int cLeft = 210;
  static constexpr int cTop = 150;
  static constexpr int cBarHeight = 25;
  static constexpr int cMessageTop = 184;
  static constexpr int cMessageHeight = 20;

  // Opens the window hidden (it shows with Show). Throws GLError without a display.
  AppWindow();
  // Shuts ImGui down and closes the window; the context is current meanwhile.
  ~AppWindow() override;
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // The window whose scene is drawn and which receives the view's mouse events.
  void Attach(MainWindow* mainWindow) { mainWindow_ = mainWindow; }
  // Places the window and shows it.
  void Show();

  // WindowHost.
  void SetCaption(const std::string& text) override;
  void Repaint() override { Paint(); }
  void Terminate() override { terminated_ = true; }

  bool CloseRequested() const override;

  bool Terminated() const { return terminated_; }
  // Something covered or resized the window since the last paint.
  bool Damaged() const { return damaged_; }

  // Draws the whole window now and shows it.
  void Paint();
  // Saves the next painted picture as a PNG file; `done(ok, message)` is told the outcome.
  void RequestScreenshot(const std::string& path,
                         std::function<void(bool ok, const std::string& message)> done = {});
  // A note shown in the bar after the camera position until `seconds` have passed.
  void ShowNote(const std::string& text, double seconds);
  // Called after every paint that drew the 3D view (frame counting for the options).
  void SetOnViewPainted(std::function<void()> handler) { onViewPainted_ = std::move(handler); }

  // The F1 settings panel (closed at start).
  SettingsPanel& Panel() { return panel_; }

  GLContext& Context() { return context_; }
  GLFWwindow* Window() const { return context_.Window(); }

private:
  static AppWindow* From(GLFWwindow* window);
  void InstallCallbacks();
  void OnKey(int key, int action);
  void OnMouseButton(int button, int action, int mods);
  void OnCursorPos(double x, double y);
  void DrawOverlay(int viewHeightPx);
  void TakeScreenshot(int width, int height);
  bool InView(double x, double y) const;
  ShiftState CurrentShiftState(int mods) const;

  GLContext context_;
  MainWindow* mainWindow_ = nullptr;
  bool terminated_ = false;
  bool damaged_ = true;
  bool dragFromView_ = false;
  ImFont* barFont_ = nullptr;
  ImFont* messageFont_ = nullptr;
  std::string note_;
  std::chrono::steady_clock::time_point noteUntil_{};
  std::string screenshotPath_;
  std::function<void(bool, const std::string&)> screenshotDone_;
  std::function<void()> onViewPainted_;
  SettingsPanel panel_;
};

// Name of an F12 screenshot taken at the current local time: "nesoria-YYYYMMDD-HHMMSS.png".
std::string ScreenshotFileName();

}  // namespace nesoria
