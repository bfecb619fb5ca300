#include "app/app_window.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <filesystem>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include "app/keyboard.h"
#include "platform/image_file.h"
#include "platform/render_target.h"

namespace nesoria {

namespace {

GLContextOptions WindowOptions() {
  GLContextOptions o;
  o.width = AppWindow::cClientWidth;
  o.height = AppWindow::cClientHeight;
  o.visible = false;  // shown once placed
  o.title = MainWindow::cCaption;
  return o;
}

}  // namespace

AppWindow::AppWindow() : context_(WindowOptions()) {
  GLFWwindow* w = context_.Window();
  glfwSetWindowUserPointer(w, this);
  // Frames come as fast as the main thread draws them; the caption shows how fast that is.
  glfwSwapInterval(0);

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
  glfwSetFramebufferSizeCallback(w, [](GLFWwindow* win, int, int) {
    if (AppWindow* self = From(win)) self->damaged_ = true;
  });
}

void AppWindow::Show() {
  glfwSetWindowPos(context_.Window(), cLeft, cTop);
  glfwShowWindow(context_.Window());
  damaged_ = true;
}

void AppWindow::SetCaption(const std::string& text) {
  glfwSetWindowTitle(context_.Window(), text.c_str());
}

bool AppWindow::CloseRequested() const { return glfwWindowShouldClose(context_.Window()); }

void AppWindow::OnKey(int key, int action) {
  // A key typed into the panel (the seed field) neither flies nor works a hotkey; a release
  // always goes through, so no key stays held.
  if (action != GLFW_RELEASE && ImGui::GetIO().WantCaptureKeyboard && key != GLFW_KEY_F1) return;
  KeyboardInput(key, action);
  if (key == GLFW_KEY_F1 && action == GLFW_PRESS) {
    panel_.Toggle();
    damaged_ = true;
  }
  if (key == GLFW_KEY_F12 && action == GLFW_PRESS) {
    RequestScreenshot(ScreenshotFileName(),
                      [this](bool, const std::string& message) { ShowNote(message, 5.0); });
    damaged_ = true;
  }
  if (key == GLFW_KEY_E && action == GLFW_PRESS && mainWindow_ && mainWindow_->Rendering())
    ShowNote(mainWindow_->ExportLandTile(), 8.0);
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

void AppWindow::OnMouseButton(int, int action, int mods) {
  double x = 0, y = 0;
  glfwGetCursorPos(context_.Window(), &x, &y);
  const bool anyHeld = CurrentShiftState(0) & (ssLeft | ssRight | ssMiddle);
  if (action == GLFW_PRESS) {
    // The view only hears the mouse while it is shown, like a disabled control, and not
    // through the panel.
    if (!mainWindow_ || !mainWindow_->Rendering() || !InView(x, y) ||
        ImGui::GetIO().WantCaptureMouse)
      return;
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

void AppWindow::Paint() {
  context_.MakeCurrent();
  GLFWwindow* w = context_.Window();
  int fbW = 0, fbH = 0, winW = 0, winH = 0;
  glfwGetFramebufferSize(w, &fbW, &fbH);
  glfwGetWindowSize(w, &winW, &winH);
  if (fbW <= 0 || fbH <= 0 || winH <= 0) return;  // minimised: nothing to draw
  const int barPx = int(std::lround(double(cBarHeight) * fbH / winH));
  const int viewHeight = fbH - barPx;

  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, fbW, fbH);
  glClearColor(0, 0, 0, 1);  // the window's own colour: black
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  const bool view = mainWindow_ && mainWindow_->Rendering() && viewHeight > 0;
  if (view) {
    const bool wireframe = mainWindow_->Wireframe();
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    mainWindow_->Buffer().Render(mainWindow_->Scene1(), mainWindow_->Camera1(), fbW, viewHeight, 0,
                                 barPx);
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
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

  // The bar: the camera position at (8, 4), and a note (screenshots) after it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 4));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(240, 240, 240, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
  ImGui::SetNextWindowPos(ImVec2(0, size.y - cBarHeight));
  ImGui::SetNextWindowSize(ImVec2(size.x, cBarHeight));
  ImGui::Begin("##bar", nullptr, flags);
  ImGui::PushFont(barFont_);
  ImGui::TextUnformatted(mainWindow_ ? mainWindow_->DebugText().c_str() : "");
  // Any world but the specified one is named after the position.
  if (mainWindow_ && mainWindow_->WorldSeed() != 0) {
    ImGui::SameLine(0, 16);
    ImGui::Text("world %d", int(mainWindow_->WorldSeed()));
  }
  if (!note_.empty() && std::chrono::steady_clock::now() < noteUntil_) {
    ImGui::SameLine(0, 24);
    ImGui::TextUnformatted(note_.c_str());
  }
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();

  // The waiting message, lime on black, centred, while the view is hidden.
  if (!mainWindow_ || !mainWindow_->Rendering()) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 2));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 255, 0, 255));
    const float width = std::max(size.x - 1, 1.0f);
    ImGui::SetNextWindowPos(ImVec2(0, cMessageTop));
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
    if (asked.showKeys) {
      // TODO(help overlay): ToggleHelp() here once the H overlay is in.
    }
  }
  ImGui::Render();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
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

std::string ScreenshotFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "nesoria-%Y%m%d-%H%M%S.png", &local);
  return name;
}

}  // namespace nesoria
