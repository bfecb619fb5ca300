// The program's window on a real context (under Xvfb): one frame of the window, its clear and
// its ImGui overlay, puts back every OpenGL state it changes.
#include "app/app_window.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_state_probe.h"

namespace nesoria {
namespace {

TEST(AppWindowGL, AFrameWithItsOverlayLeavesTheStateAsItFoundIt) {
  std::unique_ptr<AppWindow> window;
  try {
    window = std::make_unique<AppWindow>();
  } catch (const GLError& e) {
    GTEST_FAIL() << "no OpenGL window (run under xvfb-run): " << e.what();
  }
  KeepOpenGLDriverLoaded();
  // Without a main window the overlay draws the bar and the waiting message.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame == 0 ? "first frame" : "second frame");
    const UnusualStateScope unusual;
    const GLStateProbe before = GLStateProbe::Read();
    window->Paint();
    const std::string changed = before.DifferencesTo(GLStateProbe::Read());
    EXPECT_TRUE(changed.empty()) << "changed by the frame:\n" << changed;
    EXPECT_EQ(TakeGLErrors(), "");
  }
}

}  // namespace
}  // namespace nesoria
