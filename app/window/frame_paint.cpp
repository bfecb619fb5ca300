// One picture of the window: the frame's GL scope, the clear, the 3D view at its render scale.
#include "app/window/frame_paint.h"

#include "app/window/desktop_window.h"
#include "app/window/scaled_view.h"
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
}

void FramePaint::ClearRows(int rows) {
  cleared_ = true;
  if (rows <= 0) return;
  const bool part = rows < height_;
  if (part) {
    glScissor(0, 0, width_, rows);
    glEnable(GL_SCISSOR_TEST);
  }
  glClearColor(0, 0, 0, 1);                         // the window's own colour: black
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);  // clears obey the write masks
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (part) glDisable(GL_SCISSOR_TEST);
}

bool FramePaint::DrawView(World& world, ScaledView& scaled, double renderScale) {
  const int viewHeight = height_ - barPixels_;
  if (!drawable_ || !world.Rendering() || viewHeight <= 0) return false;
  ClearRows(barPixels_);
  // Smaller, the view is drawn off screen and scaled into its place.
  const bool small = renderScale < 1 && scaled.Begin(width_, viewHeight, renderScale);
  const int w = small ? scaled.Width() : width_, h = small ? scaled.Height() : viewHeight;
  const int y = small ? 0 : barPixels_;
  try {
    world.Buffer().Render(world.Scene(), world.Camera(), w, h, 0, y);
    // The lines over the shaded view, so both the land and its triangles show.
    if (world.Wireframe())
      world.Buffer().RenderWireframe(world.Scene(), world.Camera(), w, h, 0, y);
  } catch (...) {
    if (small) scaled.Abandon();  // the overlays and the next frame go to the window
    throw;
  }
  if (small) scaled.End(0, barPixels_, width_, viewHeight);
  return true;
}

void FramePaint::WholeWindow() {
  if (drawable_ && !cleared_) ClearRows(height_);
  glViewport(0, 0, width_, height_);
}

}  // namespace nesoria
