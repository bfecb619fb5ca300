// One picture of the window: the frame's GL scope, the clear, the 3D view and the wireframe.
#include "app/window/frame_paint.h"

#include "app/window/desktop_window.h"
#include "app/world/world.h"
#include "platform/gl/gl.h"

namespace nesoria {

namespace {

// What the frame sets itself, saved before it begins; the window's context is made current
// first, as the scope saves the current context's state.
GLbitfield CurrentWith(DesktopWindow& window, GLbitfield attribs) {
  window.Context().MakeCurrent();
  return attribs;
}

}  // namespace

FramePaint::FramePaint(DesktopWindow& window)
    : scope_(CurrentWith(window, GL_ENABLE_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT |
                                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                     GL_STENCIL_BUFFER_BIT)) {
  if (window.Minimised()) return;
  drawable_ = true;
  width_ = window.FramebufferWidth();
  height_ = window.FramebufferHeight();
  barPixels_ = window.BarPixels();
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width_, height_);
  glClearColor(0, 0, 0, 1);                         // the window's own colour: black
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);  // clears obey the write masks
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool FramePaint::DrawView(World& world) {
  const int viewHeight = height_ - barPixels_;
  if (!drawable_ || !world.Rendering() || viewHeight <= 0) return false;
  world.Buffer().Render(world.Scene(), world.Camera(), width_, viewHeight, 0, barPixels_);
  // The lines over the shaded view, so both the land and its triangles show.
  if (world.Wireframe())
    world.Buffer().RenderWireframe(world.Scene(), world.Camera(), width_, viewHeight, 0,
                                   barPixels_);
  return true;
}

void FramePaint::WholeWindow() { glViewport(0, 0, width_, height_); }

}  // namespace nesoria
