// One picture of the window, from its clear to its overlays: the frame's OpenGL scope, which
// puts back at its end whatever the frame set, the window cleared to black, and the 3D view
// above the bar (with the wireframe over it when asked for), drawn at the window's resolution
// or, at a render scale below 1, smaller and scaled up into its place. Every pass nests inside
// the scope and puts back what it sets itself. Where the view is drawn, only the bar's rows
// are cleared: the view covers the rest, and at full screen a software rasterizer takes a
// millisecond and more to clear the whole window.
#pragma once

#include "platform/gl/gl_state_scope.h"

namespace nesoria {

class DesktopWindow;
class ScaledView;
class World;

class FramePaint {
public:
  // Makes the window's context current and opens the frame's scope. A minimised window, or
  // one without area, is not painted: Drawable() is false then.
  explicit FramePaint(DesktopWindow& window);
  FramePaint(const FramePaint&) = delete;
  FramePaint& operator=(const FramePaint&) = delete;

  bool Drawable() const { return drawable_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The bar's height in framebuffer pixels.
  int BarPixels() const { return barPixels_; }

  // The world's 3D view above the bar, and the wireframe over it when it is on, drawn at
  // `renderScale` of the window's resolution in each direction (through `scaled` below 1);
  // true when a view was drawn (the world renders and there is room above the bar). The rows
  // below the view are cleared to black.
  bool DrawView(World& world, ScaledView& scaled, double renderScale);
  // The viewport back to the whole window, for the overlays; the whole window cleared to
  // black when no view was drawn.
  void WholeWindow();

private:
  // Clears the window's lowest `rows` rows (all of it when `rows` is its height).
  void ClearRows(int rows);

  bool drawable_ = false;
  bool cleared_ = false;
  int width_ = 0, height_ = 0, barPixels_ = 0;
  GLStateScope scope_;
};

}  // namespace nesoria
