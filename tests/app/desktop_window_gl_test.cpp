// The program's window on a real context (under Xvfb): one frame as the frame loop paints it,
// its clear and its ImGui overlays (the frame-time graph among them), puts back every OpenGL
// state it changes; input goes to the panel or the view, never both; and frames are paced
// whatever the keys do. Input comes through GLFW's callbacks as GLFW calls them, so the
// tests never move the display's one pointer under other tests.
#include "app/window/desktop_window.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/flight/level_view.h"
#include "app/keys/keyboard.h"
#include "app/overlays/overlays.h"
#include "app/run/frame_loop.h"
#include "app/timing/frame_pacer.h"
#include "app/timing/frame_times.h"
#include "app/timing/main_thread_queue.h"
#include "app/window/screenshots.h"
#include "random_landscape/nesoria_landscape.h"
#include "tests/app/test_window.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_state_probe.h"

namespace nesoria {
namespace {

TEST(DesktopWindowGL, AFrameWithItsOverlaysLeavesTheStateAsItFoundIt) {
  std::unique_ptr<DesktopWindow> window;
  ASSERT_NO_FATAL_FAILURE(OpenTestWindow(window));
  {
    Overlays overlays(window->Window());
    MainThreadQueue queue;
    // A world not yet created: the overlays draw the bar and the waiting message.
    World world(*window, queue);
    Screenshots screenshots(".");
    FramePacer pacer(60, false);
    FrameLoop loop(world, *window, overlays, screenshots, queue, pacer);
    // The frame-time graph open over frames that missed the refresh and frames that did not.
    FrameTimes times;
    for (int i = 0; i < 50; ++i)
      times.Add(i / 60.0, {.ms = 4.0 * i}, Detail{});
    overlays.SetFrameTimes(&times, 1000.0 / 60);
    overlays.ToggleFrameGraph();
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame == 0 ? "first frame" : "second frame");
      const UnusualStateScope unusual;
      const GLStateProbe before = GLStateProbe::Read();
      loop.Paint();
      const std::string changed = before.DifferencesTo(GLStateProbe::Read());
      EXPECT_TRUE(changed.empty()) << "changed by the frame:\n" << changed;
      EXPECT_EQ(TakeGLErrors(), "");
    }
  }
}

// Escape closes the topmost overlay first, and reaches the flight (which quits) only when none
// is open: a user who closes the map with Escape must not lose the program.
TEST(DesktopWindowGL, EscapeClosesTheTopmostOverlayAndQuitsOnlyWhenNoneIsOpen) {
  std::unique_ptr<DesktopWindow> window;
  ASSERT_NO_FATAL_FAILURE(OpenTestWindow(window));
  Overlays overlays(window->Window());
  window->Attach(nullptr, &overlays, nullptr);
  overlays.BindKeys(window->Keys());
  // The key callback as GLFW calls it (ImGui's, which hands the key on to the window's).
  GLFWkeyfun keyCallback = glfwSetKeyCallback(window->Window(), nullptr);
  glfwSetKeyCallback(window->Window(), keyCallback);
  ASSERT_NE(keyCallback, nullptr);
  const auto escape = [&] {
    keyCallback(window->Window(), GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    keyCallback(window->Window(), GLFW_KEY_ESCAPE, 0, GLFW_RELEASE, 0);
    return IsKeyDown(VK_ESCAPE);  // what the flight polls
  };
  ClearKeyboard();
  overlays.Map().SetShown(true);
  overlays.Panel().Toggle();
  overlays.ToggleHelp();
  EXPECT_FALSE(escape());  // the help
  EXPECT_FALSE(overlays.HelpShown());
  EXPECT_TRUE(overlays.Map().Shown());
  EXPECT_FALSE(escape());  // the map
  EXPECT_FALSE(overlays.Map().Shown());
  EXPECT_TRUE(overlays.Panel().Open());
  EXPECT_FALSE(escape());  // the panel
  EXPECT_FALSE(overlays.Panel().Open());
  EXPECT_TRUE(escape()) << "with nothing open, Escape quits";
  window->Attach(nullptr, nullptr, nullptr);
}

// An archipelago that makes no land: the world is ready at once and flies over open sea.
class NoLand : public NesoriaLandscape {
protected:
  void CreateAndComputeLandTile(int32_t, int32_t) override {}
};

// The program's window, overlays, world and frame loop, flying; the pacer's clock is the
// test's and stands still until a test moves it.
class FlyingWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    try {
      window_ = std::make_unique<DesktopWindow>();
    } catch (const GLError& e) {
      GTEST_FAIL() << "no OpenGL window (run under xvfb-run): " << e.what();
    }
    KeepOpenGLDriverLoaded();
    overlays_ = std::make_unique<Overlays>(window_->Window());
    WorldEnvironment env;
    env.loadImage = [](const std::string&) { return Bitmap24(4, 4); };
    env.makeLandscape = [] { return std::make_unique<NoLand>(); };
    world_ = std::make_unique<World>(*window_, queue_, env);
    screenshots_ = std::make_unique<Screenshots>(std::filesystem::temp_directory_path());
    pacer_ = std::make_unique<FramePacer>(60, true, [this] { return now_; });
    loop_ =
        std::make_unique<FrameLoop>(*world_, *window_, *overlays_, *screenshots_, queue_, *pacer_);
    window_->Attach(world_.get(), overlays_.get(), screenshots_.get());
    world_->Create();
    world_->Activate();
    ASSERT_TRUE(world_->Rendering());
    GLFWwindow* w = window_->Window();
    key_ = glfwSetKeyCallback(w, nullptr);
    glfwSetKeyCallback(w, key_);
    button_ = glfwSetMouseButtonCallback(w, nullptr);
    glfwSetMouseButtonCallback(w, button_);
    cursor_ = glfwSetCursorPosCallback(w, nullptr);
    glfwSetCursorPosCallback(w, cursor_);
    scroll_ = glfwSetScrollCallback(w, nullptr);
    glfwSetScrollCallback(w, scroll_);
  }
  void TearDown() override {
    if (!world_) return;
    window_->Attach(nullptr, nullptr, nullptr);
    world_->Close();
    window_->Context().MakeCurrent();
    world_->DestroyHandles();
    world_->Destroy();
    loop_.reset();
    world_.reset();
  }

  void MoveTo(double x, double y) { cursor_(window_->Window(), x, y); }
  void Button(int action) { button_(window_->Window(), GLFW_MOUSE_BUTTON_LEFT, action, 0); }
  void Wheel(double steps) { scroll_(window_->Window(), 0, steps); }
  void Key(int key, int action) { key_(window_->Window(), key, 0, action, 0); }
  // Frames as the loop paints them (ImGui lays a new window out over its first frames).
  void Paint(int frames = 3) {
    for (int i = 0; i < frames; ++i)
      loop_->Paint();
  }
  // The settings panel as the last frame laid it out.
  ImRect PanelRect() const {
    const ImGuiWindow* panel = ImGui::FindWindowByName("Settings (F1)");
    return panel && panel->Active ? panel->OuterRectClipped : ImRect();
  }
  double Heading() const { return HeadingDegrees(world_->Camera()); }

  FramePacer::TimePoint now_ = FramePacer::Clock::now();
  std::unique_ptr<DesktopWindow> window_;
  std::unique_ptr<Overlays> overlays_;
  MainThreadQueue queue_{[] { glfwPostEmptyEvent(); }};
  std::unique_ptr<World> world_;
  std::unique_ptr<Screenshots> screenshots_;
  std::unique_ptr<FramePacer> pacer_;
  std::unique_ptr<FrameLoop> loop_;
  GLFWkeyfun key_ = nullptr;
  GLFWmousebuttonfun button_ = nullptr;
  GLFWcursorposfun cursor_ = nullptr;
  GLFWscrollfun scroll_ = nullptr;
};

// The wheel over the panel scrolls the panel; over the map it zooms the map; only over the
// rest of the view does it change the flight speed.
TEST_F(FlyingWindowTest, TheWheelChangesTheSpeedOnlyOverTheView) {
  overlays_->Panel().Toggle();
  overlays_->Map().SetShown(true);
  Paint();
  const ImRect panel = PanelRect();
  ASSERT_GT(panel.GetWidth(), 0);
  const double speed = world_->Flight().SpeedMultiplier();
  MoveTo(panel.GetCenter().x, panel.GetCenter().y);
  Wheel(3);
  Wheel(-2);
  EXPECT_EQ(world_->Flight().SpeedMultiplier(), speed) << "the wheel over the panel";

  // The map's lower right corner, clear of the panel.
  const MapFrame& map = overlays_->Map().Frame();
  ASSERT_GT(map.size, 0);
  const double mapX = map.left + map.size - 5, mapY = map.top + map.size - 5;
  ASSERT_FALSE(panel.Contains(ImVec2(float(mapX), float(mapY))));
  const double reach = overlays_->Map().Reach();
  MoveTo(mapX, mapY);
  Wheel(2);
  EXPECT_LT(overlays_->Map().Reach(), reach);
  EXPECT_EQ(world_->Flight().SpeedMultiplier(), speed) << "the wheel over the map";

  overlays_->Map().SetShown(false);
  Paint(1);
  MoveTo(mapX, mapY);
  Wheel(1);
  EXPECT_DOUBLE_EQ(world_->Flight().SpeedMultiplier(), speed * 1.25) << "the wheel over the view";
}

// At a few frames a second the pointer can reach the panel, press a slider and drag it before
// the next frame has seen it there: the press is judged where the pointer is, and the drag is
// the panel's, not the camera's. The same drag begun in the view turns the camera.
TEST_F(FlyingWindowTest, APressOnThePanelBeforeTheNextFrameDoesNotTurnTheCamera) {
  overlays_->Panel().Toggle();
  const ImVec2 inView(560, 440);
  MoveTo(inView.x, inView.y);
  Paint();  // the last frame saw the pointer over the view
  const ImRect panel = PanelRect();
  ASSERT_GT(panel.GetWidth(), 0);
  ASSERT_FALSE(panel.Contains(inView));
  const double heading = Heading();
  // No frame from here to the release.
  MoveTo(panel.GetCenter().x, panel.GetCenter().y);
  Button(GLFW_PRESS);
  for (int dx = 10; dx <= 120; dx += 10)
    MoveTo(panel.GetCenter().x + dx, panel.GetCenter().y);
  Button(GLFW_RELEASE);
  EXPECT_NEAR(Heading(), heading, 1e-3) << "a drag on the panel turned the camera";

  MoveTo(inView.x, inView.y);
  Button(GLFW_PRESS);
  MoveTo(inView.x + 30, inView.y);
  Button(GLFW_RELEASE);
  EXPECT_NEAR(std::remainder(Heading() - heading, 360.0), 30, 0.5);
}

// A key held down repeats many times a second, and every repeat used to paint the window
// between frames: holding Left gave 87 frames a second on a 60 Hz display. Frames and
// repaints together keep to the pacer, whatever the keys do, flying or behind the waiting
// message. The pacer's clock is the test's: the paints are counted, not timed.
TEST_F(FlyingWindowTest, KeysRepeatingPaintNoMoreThanThePacerAllows) {
  for (const bool flying : {true, false}) {
    SCOPED_TRACE(flying ? "flying" : "waiting message");
    if (!flying) {
      // No frames any more: the tick handed over already is served first.
      world_->SetRendering(false);
      for (int i = 0; i < 100 && queue_.HasPending(); ++i) {
        now_ += pacer_->Period();
        loop_->RunOnce();
      }
      window_->SetDamaged();
    }
    const auto runUntilPainted = [&](int64_t paints) {
      for (int i = 0; i < 500 && loop_->Paints() < paints; ++i)
        loop_->RunOnce();
    };
    const int64_t start = loop_->Paints();
    now_ += pacer_->Period();
    runUntilPainted(start + 1);  // the frame due now
    ASSERT_EQ(loop_->Paints(), start + 1);
    // Left held: a press, then repeats, with no frame due.
    for (int i = 0; i < 40; ++i) {
      Key(GLFW_KEY_LEFT, i == 0 ? GLFW_PRESS : GLFW_REPEAT);
      loop_->RunOnce();
    }
    EXPECT_EQ(loop_->Paints(), start + 1) << "repeats painted between frames";
    // A period later: one paint, which shows what the keys did.
    now_ += pacer_->Period();
    runUntilPainted(start + 2);
    for (int i = 0; i < 5; ++i) {
      Key(GLFW_KEY_LEFT, GLFW_REPEAT);
      loop_->RunOnce();
    }
    EXPECT_EQ(loop_->Paints(), start + 2);
    Key(GLFW_KEY_LEFT, GLFW_RELEASE);
  }
}

}  // namespace
}  // namespace nesoria
