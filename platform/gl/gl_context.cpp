// An OpenGL compatibility context with its GLFW window, visible or hidden.
#include "platform/gl/gl_context.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <GLFW/glfw3.h>

namespace nesoria {

namespace {

// Module state: GLFW is started with the first context and stopped with the last.
int gLiveContexts = 0;
uint64_t gNextSerial = 1;
std::string gLastGlfwError;

void RecordGlfwError(int code, const char* description) {
  gLastGlfwError = std::string(description ? description : "unknown error") + " (GLFW error " +
                   std::to_string(code) + ")";
}

std::string GLString(GLenum name) {
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "?";
}

// An X server under load now and then refuses a connection for a moment; with a display
// named, try a few times before giving up. Without one there is nothing to wait for.
bool StartGlfw() {
  const char* display = std::getenv("DISPLAY");
  const int attempts = display && *display ? 5 : 1;
  for (int i = 0; i < attempts; ++i) {
    if (glfwInit()) return true;
    if (i + 1 < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

}  // namespace

GLContext::GLContext(const GLContextOptions& options) {
  glfwSetErrorCallback(RecordGlfwError);
  if (gLiveContexts == 0 && !StartGlfw())
    throw GLError("GLContext: cannot start GLFW (is DISPLAY set?): " + gLastGlfwError);

  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
  // Asking for 2.1 gives a compatibility context: the fixed-function pipeline stays.
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);
  glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);

  window_ =
      glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (!window_) {
    const std::string cause = gLastGlfwError;
    if (gLiveContexts == 0) glfwTerminate();
    throw GLError("GLContext: cannot create an OpenGL compatibility context: " + cause);
  }
  ++gLiveContexts;
  serial_ = gNextSerial++;
  MakeCurrent();
}

GLContext::~GLContext() {
  if (CurrentGLContextSerial() == serial_) {
    glfwMakeContextCurrent(nullptr);
    detail::SetCurrentGLContextSerial(0);
  }
  glfwDestroyWindow(window_);
  if (--gLiveContexts == 0) glfwTerminate();
}

void GLContext::MakeCurrent() {
  glfwMakeContextCurrent(window_);
  const bool changed = CurrentGLContextSerial() != serial_;
  detail::SetCurrentGLContextSerial(serial_);
  if (changed) DetectGLExtensions();
}

void GLContext::SwapBuffers() { glfwSwapBuffers(window_); }

int GLContext::FramebufferWidth() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  return w;
}

int GLContext::FramebufferHeight() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  return h;
}

std::string GLContext::Description() const {
  return "OpenGL " + GLString(GL_VERSION) + " on " + GLString(GL_RENDERER);
}

}  // namespace nesoria
