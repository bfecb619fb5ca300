// An OpenGL compatibility context with its GLFW window: a visible window for the program, or a
// hidden one for tests and tools that draw into an off-screen render target. The framebuffer
// has 8-bit RGBA colour, a 24-bit depth and an 8-bit stencil buffer. Creating the context
// makes it current and detects its extensions (platform/gl.h); destroying it releases the
// window and, with the last context, GLFW itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gl/gl.h"

struct GLFWwindow;

namespace nesoria {

struct GLContextOptions {
  int width = 640;
  int height = 480;
  bool visible = false;
  std::string title = "Nesoria";
};

class GLContext {
public:
  // Opens the window and makes its context current. Throws GLError naming the cause when
  // GLFW cannot start (no display) or the context cannot be created.
  explicit GLContext(const GLContextOptions& options = {});
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  GLFWwindow* Window() const { return window_; }
  // Serial number of this context (see CurrentGLContextSerial).
  uint64_t Serial() const { return serial_; }

  void MakeCurrent();
  void SwapBuffers();
  // Size of the default framebuffer in pixels.
  int FramebufferWidth() const;
  int FramebufferHeight() const;
  // OpenGL version and renderer strings of the context, for logs and test messages.
  std::string Description() const;

private:
  GLFWwindow* window_ = nullptr;
  uint64_t serial_ = 0;
};

}  // namespace nesoria
