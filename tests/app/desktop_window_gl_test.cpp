// The program's window on a real context (under Xvfb): one frame as the frame loop paints it,
// its clear and its ImGui overlays (the frame-time graph among them), puts back every OpenGL
// state it changes.
#include "app/window/desktop_window.h"

#include <memory>
#include <string>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/overlays/overlays.h"
#include "app/run/frame_loop.h"
#include "app/run/frame_times.h"
#include "app/timing/frame_pacer.h"
#include "app/timing/main_thread_queue.h"
#include "app/window/keyboard.h"
#include "app/window/screenshots.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_state_probe.h"

namespace nesoria {
namespace {

TEST(DesktopWindowGL, AFrameWithItsOverlaysLeavesTheStateAsItFoundIt) {
  std::unique_ptr<DesktopWindow> window;
  try {
    window = std::make_unique<DesktopWindow>();
  } catch (const GLError& e) {
    GTEST_FAIL() << "no OpenGL window (run under xvfb-run): " << e.what();
  }
  KeepOpenGLDriverLoaded();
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
  try {
    window = std::make_unique<DesktopWindow>();
  } catch (const GLError& e) {
    GTEST_FAIL() << "no OpenGL window (run under xvfb-run): " << e.what();
  }
  KeepOpenGLDriverLoaded();
  Overlays overlays(window->Window());
  window->Attach(nullptr, &overlays, nullptr);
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

}  // namespace
}  // namespace nesoria
