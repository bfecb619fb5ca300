#include "app/app_window.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include "app/bar_layout.h"
#include "app/help_overlay.h"
#include "app/keyboard.h"
#include "app/level_view.h"
#include "app/monitor_choice.h"
#include "app/screenshot_name.h"
#include "platform/gl_state_scope.h"
#include "platform/image_file.h"
#include "platform/render_target.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

namespace {

static_assert(AppWindowOptions{}.width == AppWindow::cClientWidth &&
              AppWindowOptions{}.height == AppWindow::cClientHeight);

// Gap between the bar's fields, pixels.
constexpr float cBarGap = 20;

GLContextOptions WindowOptions(const AppWindowOptions& options) {
  GLContextOptions o;
  o.width = options.width;
  o.height = options.height;
  o.visible = false;  // shown once placed
  o.title = MainWindow::cCaption;
  return o;
}

}  // namespace

AppWindow::AppWindow(const AppWindowOptions& options)
    : context_(WindowOptions(options)), options_(options) {
  GLFWwindow* w = context_.Window();
  glfwSetWindowUserPointer(w, this);
  // With vertical sync the swap waits for the display; measurements swap at once, and the
  // caption shows how fast frames come then.
  glfwSwapInterval(options.vsync ? 1 : 0);
  glfwGetFramebufferSize(w, &framebufferWidth_, &framebufferHeight_);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program writes no files of its own accord
  io.LogFilename = nullptr;
  barFont_ = io.Fonts->AddFontDefault();
  ImFontConfig big;
  big.SizePixels = 16;
  messageFont_ = io.Fonts->AddFontDefault(&big);
  // Ours first: the ImGui backend chains to the callbacks it finds installed.
  InstallCallbacks();
  ImGui_ImplGlfw_InitForOpenGL(w, true);
  ImGui_ImplOpenGL2_Init();
}

AppWindow::~AppWindow() {
  context_.MakeCurrent();
  map_.DestroyHandles();
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwSetWindowUserPointer(context_.Window(), nullptr);
}

AppWindow* AppWindow::From(GLFWwindow* window) {
  return static_cast<AppWindow*>(glfwGetWindowUserPointer(window));
}

void AppWindow::InstallCallbacks() {
  GLFWwindow* w = context_.Window();
  glfwSetKeyCallback(w, [](GLFWwindow* win, int key, int, int action, int) {
    if (AppWindow* self = From(win)) self->OnKey(key, action);
  });
  glfwSetMouseButtonCallback(w, [](GLFWwindow* win, int button, int action, int mods) {
    if (AppWindow* self = From(win)) self->OnMouseButton(button, action, mods);
  });
  glfwSetCursorPosCallback(w, [](GLFWwindow* win, double x, double y) {
    if (AppWindow* self = From(win)) self->OnCursorPos(x, y);
  });
  glfwSetWindowRefreshCallback(w, [](GLFWwindow* win) {
    if (AppWindow* self = From(win)) self->damaged_ = true;
  });
  glfwSetFramebufferSizeCallback(w, [](GLFWwindow* win, int width, int height) {
    if (AppWindow* self = From(win)) {
      self->framebufferWidth_ = width;
      self->framebufferHeight_ = height;
      self->damaged_ = true;
    }
  });
  glfwSetWindowIconifyCallback(w, [](GLFWwindow* win, int iconified) {
    if (AppWindow* self = From(win)) {
      self->iconified_ = iconified == GLFW_TRUE;
      self->damaged_ = true;  // the view is back at once when restored
    }
  });
  glfwSetScrollCallback(w, [](GLFWwindow* win, double, double yOffset) {
    if (AppWindow* self = From(win)) self->OnScroll(yOffset);
  });
}

void AppWindow::Show() {
  glfwSetWindowPos(context_.Window(), cLeft, cTop);
  glfwShowWindow(context_.Window());
  if (options_.fullScreen && !FullScreen()) ToggleFullScreen();
  damaged_ = true;
}

void AppWindow::ToggleHelp() {
  helpShown_ = !helpShown_;
  damaged_ = true;
}

int AppWindow::CurrentMonitorIndex() const {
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

bool AppWindow::FullScreen() const { return glfwGetWindowMonitor(context_.Window()) != nullptr; }

void AppWindow::ToggleFullScreen() {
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

double AppWindow::RefreshRate() const {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  const int index = CurrentMonitorIndex();
  if (index < 0 || index >= count) return 0;
  const GLFWvidmode* mode = glfwGetVideoMode(monitors[index]);
  return mode ? mode->refreshRate : 0;
}

void AppWindow::SetCaption(const std::string& text) {
  glfwSetWindowTitle(context_.Window(), text.c_str());
}

bool AppWindow::CloseRequested() const { return glfwWindowShouldClose(context_.Window()); }

void AppWindow::OnKey(int key, int action) {
  if (helpShown_ && action == GLFW_PRESS) {
    // Any key closes the help, and does nothing else: Escape here does not quit.
    helpShown_ = false;
    damaged_ = true;
    return;
  }
  // A key typed into the panel (the seed field) neither flies nor works a hotkey; a release
  // always goes through, so no key stays held.
  if (action != GLFW_RELEASE && ImGui::GetIO().WantCaptureKeyboard && key != GLFW_KEY_F1) return;
  KeyboardInput(key, action);
  if (action != GLFW_PRESS) return;
  const bool flying = mainWindow_ && mainWindow_->Rendering();
  switch (key) {
    case GLFW_KEY_F1:
      panel_.Toggle();
      break;
    case GLFW_KEY_H:
      ToggleHelp();
      break;
    case GLFW_KEY_M:
      if (flying) map_.SetShown(!map_.Shown());
      break;
    case GLFW_KEY_L:
      if (flying) mainWindow_->Flight().LevelView();
      break;
    case GLFW_KEY_W:
      if (flying) mainWindow_->SetWireframe(!mainWindow_->Wireframe());
      break;
    case GLFW_KEY_E:
      if (flying) ShowNote(mainWindow_->ExportLandTile(), 8.0);
      break;
    case GLFW_KEY_F11:
      ToggleFullScreen();
      break;
    case GLFW_KEY_F12:
      SaveScreenshotOnF12();
      break;
    default:
      break;
  }
  damaged_ = true;
}

void AppWindow::SaveScreenshotOnF12() {
  // A failure is shown whole in the window and also goes to standard error, where it can be
  // read after the window has gone.
  auto report = [this](bool ok, const std::string& message) {
    ShowNote(message, ok ? 5.0 : 15.0);
    if (!ok) std::cerr << "nesoria: " << message << std::endl;
  };
  std::string name;
  try {
    name = UniqueScreenshotName(std::chrono::system_clock::now());
  } catch (const std::exception& e) {
    report(false, std::string("Screenshot failed: ") + e.what());
    return;
  }
  if (name.empty()) {
    report(false, "Screenshot failed: every name for this moment is taken");
    return;
  }
  RequestScreenshot(name, [name, report](bool ok, const std::string& message) {
    // The name was claimed with an empty file; a failed picture leaves nothing behind.
    std::error_code ec;
    if (!ok && std::filesystem::file_size(name, ec) == 0 && !ec) std::filesystem::remove(name, ec);
    report(ok, message);
  });
}

bool AppWindow::InView(double x, double y) const {
  int w = 0, h = 0;
  glfwGetWindowSize(context_.Window(), &w, &h);
  return x >= 0 && y >= 0 && x < w && y < h - cBarHeight;
}

ShiftState AppWindow::CurrentShiftState(int mods) const {
  GLFWwindow* w = context_.Window();
  ShiftState s = 0;
  if (mods & GLFW_MOD_SHIFT) s |= ssShift;
  if (mods & GLFW_MOD_ALT) s |= ssAlt;
  if (mods & GLFW_MOD_CONTROL) s |= ssCtrl;
  if (glfwGetMouseButton(w, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS) s |= ssLeft;
  if (glfwGetMouseButton(w, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS) s |= ssRight;
  if (glfwGetMouseButton(w, GLFW_MOUSE_BUTTON_MIDDLE) == GLFW_PRESS) s |= ssMiddle;
  return s;
}

void AppWindow::OnMouseButton(int button, int action, int mods) {
  double x = 0, y = 0;
  glfwGetCursorPos(context_.Window(), &x, &y);
  const bool anyHeld = CurrentShiftState(0) & (ssLeft | ssRight | ssMiddle);
  if (action == GLFW_PRESS) {
    // The view only hears the mouse while it is shown, like a disabled control, and not
    // through the panel.
    if (!mainWindow_ || !mainWindow_->Rendering() || !InView(x, y) ||
        ImGui::GetIO().WantCaptureMouse)
      return;
    if (map_.Contains(float(x), float(y))) {
      // A click on the map flies there (the move is made at the start of the next frame); it
      // starts no drag of the view.
      if (button == GLFW_MOUSE_BUTTON_LEFT)
        if (const auto to = map_.FramePositionAt(float(x), float(y)))
          mainWindow_->MoveCameraTo(to->first, to->second);
      return;
    }
    dragFromView_ = true;  // the view keeps the mouse until every button is up
    mainWindow_->SceneViewer1MouseDown(CurrentShiftState(mods), int32_t(std::floor(x)),
                                       int32_t(std::floor(y)));
  } else if (!anyHeld) {
    dragFromView_ = false;
  }
}

void AppWindow::OnCursorPos(double x, double y) {
  if (!mainWindow_ || !mainWindow_->Rendering()) return;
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
  mainWindow_->SceneViewer1MouseMove(CurrentShiftState(mods), int32_t(std::floor(x)),
                                     int32_t(std::floor(y)));
}

void AppWindow::OnScroll(double yOffset) {
  // Whole steps only: a touchpad sends fractions, which add up.
  scrollRest_ += yOffset;
  const int steps = int(scrollRest_);
  scrollRest_ -= steps;
  if (steps == 0 || !mainWindow_ || !mainWindow_->Rendering()) return;
  double x = 0, y = 0;
  glfwGetCursorPos(context_.Window(), &x, &y);
  if (map_.Contains(float(x), float(y)))
    map_.Zoom(steps);
  else
    mainWindow_->Flight().StepSpeed(steps);
  damaged_ = true;
}

void AppWindow::Paint() {
  context_.MakeCurrent();
  GLFWwindow* w = context_.Window();
  int fbW = 0, fbH = 0, winW = 0, winH = 0;
  glfwGetFramebufferSize(w, &fbW, &fbH);
  glfwGetWindowSize(w, &winW, &winH);
  if (iconified_ || fbW <= 0 || fbH <= 0 || winH <= 0) return;  // minimised: nothing to draw
  const int barPx = int(std::lround(double(cBarHeight) * fbH / winH));
  const int viewHeight = fbH - barPx;

  // The frame: what it sets itself is saved here and put back at its end. The view (the
  // scene's frame, with the terrain and sea passes in it) and the overlay nest inside and put
  // back what they set.
  const GLStateScope saved(GL_ENABLE_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT |
                           GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, fbW, fbH);
  glClearColor(0, 0, 0, 1);                         // the window's own colour: black
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);  // clears obey the write masks
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  const bool view = mainWindow_ && mainWindow_->Rendering() && viewHeight > 0;
  if (view) {
    // The wireframe: the lines over the shaded view, so both the land and its triangles show.
    mainWindow_->Buffer().Render(mainWindow_->Scene1(), mainWindow_->Camera1(), fbW, viewHeight, 0,
                                 barPx);
    if (mainWindow_->Wireframe())
      mainWindow_->Buffer().RenderWireframe(mainWindow_->Scene1(), mainWindow_->Camera1(), fbW,
                                            viewHeight, 0, barPx);
  }
  glViewport(0, 0, fbW, fbH);
  DrawOverlay(viewHeight);
  if (!screenshotPath_.empty()) TakeScreenshot(fbW, fbH);
  context_.SwapBuffers();
  damaged_ = false;
  if (view && onViewPainted_) onViewPainted_();
}

void AppWindow::DrawOverlay(int) {
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);

  DrawBar(size.x, size.y);
  if (mainWindow_ && mainWindow_->Rendering() && mainWindow_->Nesoria())
    map_.Draw(*mainWindow_->Nesoria(), mainWindow_->Camera1(),
              {.seaTransparency = mainWindow_->Nesoria()->SeaTransparency(),
               .thresholds = mainWindow_->Painter().Thresholds()},
              size.x, size.y - cBarHeight, barFont_);

  // The waiting message, lime on black, centred, while the view is hidden.
  if (!mainWindow_ || !mainWindow_->Rendering()) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 2));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 255, 0, 255));
    const float width = std::max(size.x - 1, 1.0f);
    // At the design's place in the design's window; lower in a taller one, as it would be.
    const float top = std::round(float(cMessageTop) * size.y / float(cClientHeight));
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(width, cMessageHeight));
    ImGui::Begin("##waiting", nullptr, flags);
    ImGui::PushFont(messageFont_);
    const float textWidth = ImGui::CalcTextSize(MainWindow::cWaitingMessage).x;
    ImGui::SetCursorPosX(std::max(0.0f, (width - textWidth) / 2));
    ImGui::TextUnformatted(MainWindow::cWaitingMessage);
    ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
  }
  ImGui::PopStyleVar(2);

  if (mainWindow_ && mainWindow_->Activated() && mainWindow_->Nesoria()) {
    const SettingsPanel::Requests asked = panel_.Draw(*mainWindow_);
    if (asked.showKeys) ToggleHelp();
  }
  if (helpShown_) DrawHelpOverlay(size.x, size.y, float(cBarHeight), barFont_);
  DrawNote(size.x, size.y);
  ImGui::Render();

  // The overlay pass. ImGui's backend saves and puts back most of what it sets; around it we
  // save what it leaves changed (the client arrays off, the current colour) and set what it
  // takes for granted: unit 0 only, no fog, all colours written.
  const GLStateScope saved(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT,
                           GL_CLIENT_VERTEX_ARRAY_BIT);
  const GLTextureUnitScope unit0;
  if (HasMultitexture()) {
    ActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    ActiveTexture(GL_TEXTURE0);
  }
  glDisable(GL_FOG);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

void AppWindow::DrawBar(float width, float height) {
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
  // The bar: the camera position at (8, 4), the other fields after it as far as they fit.
  constexpr float cPadX = 8;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(cPadX, 4));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(240, 240, 240, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
  ImGui::SetNextWindowPos(ImVec2(0, height - cBarHeight));
  ImGui::SetNextWindowSize(ImVec2(width, cBarHeight));
  ImGui::Begin("##bar", nullptr, flags);
  ImGui::PushFont(barFont_);
  BarFields fields;
  if (mainWindow_) {
    fields.position = mainWindow_->DebugText();
    fields.headingDegrees = HeadingDegrees(mainWindow_->Camera1());
    fields.speed = mainWindow_->Flight().FlightSpeed();
    fields.seed = mainWindow_->WorldSeed();
    const NesoriaLandscape* land = mainWindow_->Nesoria();
    if (land && land->Camera() && land->LandTileSize() > 0)
      land->CameraPosition(fields.tileX, fields.tileZ);
  }
  const auto measure = [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; };
  const std::vector<BarItem> items = LayOutBar(fields, width - 2 * cPadX, measure, cBarGap);
  if (items.empty()) ImGui::TextUnformatted("");
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) ImGui::SameLine(cPadX + items[i].x);
    ImGui::TextUnformatted(items[i].text.c_str());
  }
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
}

void AppWindow::DrawNote(float width, float height) {
  if (note_.empty() || std::chrono::steady_clock::now() >= noteUntil_) return;
  // Just above the bar, over everything else, the whole text wrapped to the window's width.
  ImFont* font = barFont_ ? barFont_ : ImGui::GetFont();
  const float size = font->FontSize;
  const float wrap = std::max(width - 32, 32.0f);
  const ImVec2 text = font->CalcTextSizeA(size, FLT_MAX, wrap, note_.c_str());
  const ImVec2 min(8, height - cBarHeight - 4 - text.y - 8);
  const ImVec2 max(min.x + text.x + 16, height - cBarHeight - 4);
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  draw->AddRectFilled(min, max, IM_COL32(255, 255, 225, 255));
  draw->AddRect(min, max, IM_COL32(120, 120, 120, 255));
  draw->AddText(font, size, ImVec2(min.x + 8, min.y + 4), IM_COL32(0, 0, 0, 255), note_.c_str(),
                nullptr, wrap);
}

void AppWindow::RequestScreenshot(const std::string& path,
                                  std::function<void(bool, const std::string&)> done) {
  screenshotPath_ = path;
  screenshotDone_ = std::move(done);
}

void AppWindow::TakeScreenshot(int width, int height) {
  const std::string path = std::move(screenshotPath_);
  screenshotPath_.clear();
  auto done = std::move(screenshotDone_);
  screenshotDone_ = nullptr;
  bool ok = true;
  std::string message;
  try {
    SavePng(path, ReadBackBuffer(width, height));
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    message = "Screenshot saved: " + (ec ? path : absolute.string());
  } catch (const std::exception& e) {
    ok = false;
    message = std::string("Screenshot failed: ") + e.what();
  }
  if (done) done(ok, message);
}

void AppWindow::ShowNote(const std::string& text, double seconds) {
  note_ = text;
  noteUntil_ = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
  damaged_ = true;
}

}  // namespace nesoria
