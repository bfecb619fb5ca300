// The program's real window for a GL test of the app, with the driver kept loaded for
// LeakSanitizer as GLFixture keeps it.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "app/window/desktop_window.h"
#include "tests/gl/gl_fixture.h"

namespace nesoria {

// Opens the window into `window`; a fatal failure when there is no display. Call it through
// ASSERT_NO_FATAL_FAILURE.
inline void OpenTestWindow(std::unique_ptr<DesktopWindow>& window) {
  try {
    window = std::make_unique<DesktopWindow>();
  } catch (const GLError& e) {
    GTEST_FAIL() << "no OpenGL window (run under xvfb-run): " << e.what();
  }
  KeepOpenGLDriverLoaded();
}

}  // namespace nesoria
