// Test fixture for tests that need OpenGL: one hidden compatibility context per test suite
// (GLFW on the X display, Mesa's llvmpipe under Xvfb), helpers to compare read-back colours,
// and a check after every test that OpenGL reported no error.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/gl/gl.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/render_target.h"
#include "platform/image/bitmap.h"

namespace nesoria {

// Mesa unloads its driver when the last context closes, and LeakSanitizer cannot name the
// module of memory allocated by a library that is gone, so no suppression could match it.
// Keeping the driver's libraries loaded until exit lets the suppressions in tests/lsan.supp
// (which list only Mesa, X and GLFW libraries) do their job.
inline void KeepOpenGLDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("/dri/") != std::string::npos ||
            name.find("libGLX_mesa") != std::string::npos ||
            name.find("libLLVM") != std::string::npos)
          dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

class GLFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    try {
      context_ = std::make_unique<GLContext>();
      KeepOpenGLDriverLoaded();
    } catch (const GLError& e) {
      error_ = e.what();
    }
  }
  static void TearDownTestSuite() { context_.reset(); }

  void SetUp() override {
    if (!context_) GTEST_FAIL() << "no OpenGL context (run under xvfb-run): " << error_;
    context_->MakeCurrent();
    const std::string before = TakeGLErrors();
    ASSERT_EQ(before, "") << "an earlier test left OpenGL errors";
  }
  void TearDown() override {
    if (context_) {
      EXPECT_EQ(TakeGLErrors(), "") << "OpenGL errors after the test";
    }
  }

  static inline std::unique_ptr<GLContext> context_;
  static inline std::string error_;
};

// A GL fixture that draws into an off-screen target of a fixed size, bound for each test and
// gone after it. A subclass's TearDown frees its GL handles first, then calls this one.
class OffscreenGLFixture : public GLFixture {
protected:
  OffscreenGLFixture(int width, int height) : width_(width), height_(height) {}

  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    target_ = std::make_unique<RenderTarget>(width_, height_);
    target_->Bind();
  }
  void TearDown() override {
    if (target_) target_->Unbind();
    target_.reset();
    GLFixture::TearDown();
  }

  const int width_;
  const int height_;
  std::unique_ptr<RenderTarget> target_;
};

// A plain light-blue water texture with a faint pattern, for the sea of a test's archipelago.
inline Bitmap24 WaterImage() {
  Bitmap24 b(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      b.SetPixel(x, y, RGB(40, uint8_t(110 + (x ^ y) % 16), 200));
  return b;
}

// True when `actual` is within `tolerance` of (r, g, b) in every channel.
inline ::testing::AssertionResult ColourNear(Color32 actual, int r, int g, int b,
                                             int tolerance = 3) {
  const int ar = GetRValue(actual), ag = GetGValue(actual), ab = GetBValue(actual);
  if (std::abs(ar - r) <= tolerance && std::abs(ag - g) <= tolerance &&
      std::abs(ab - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "colour is (" << ar << ", " << ag << ", " << ab
                                       << "), expected (" << r << ", " << g << ", " << b << ")";
}

}  // namespace nesoria
