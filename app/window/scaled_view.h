// The 3D view drawn at a lower resolution than the window's and scaled up to it, as engines
// hold a frame bound by fill: an off-screen target, kept from frame to frame, whose lower left
// holds the view at the scaled size (the target is made again only when that no longer fits,
// or the window has shrunk below it: a new one costs a software rasterizer several frames'
// time, which each change of the scale would otherwise pay), and whose picture is blitted into
// the view's rectangle: filtered linearly, or at a scale of one half each pixel doubled, which a
// software rasterizer does in two thirds of the time and which blurs nothing; there the rows of
// plain sky at the top of each strip of columns are cleared to its colour rather than scaled. What
// is drawn after it (the bar, the overlays) is at the window's own resolution.
#pragma once

#include <memory>
#include <utility>

#include "platform/gl/render_target.h"

namespace nesoria {

class ScaledView {
public:
  ScaledView();
  ~ScaledView();
  ScaledView(const ScaledView&) = delete;
  ScaledView& operator=(const ScaledView&) = delete;

  // The size of a width x height view drawn at `scale` (0..1]: each side rounded to the
  // nearest pixel, at least 1 and at most the side itself.
  static std::pair<int, int> Size(int width, int height, double scale);
  // How a picture of `from` pixels is scaled to `to`: each pixel doubled (nearest) when every
  // side of `from` is half that of `to`, rounded up (as Size rounds at a scale of one half);
  // else filtered linearly.
  static BlitFilter Filter(std::pair<int, int> from, std::pair<int, int> to);

  // Directs drawing into Size(width, height, scale) pixels at the lower left of the target,
  // with the viewport over them.
  // False, with drawing left where it was, when the context cannot give one that blits
  // (framebuffer objects and their blits: OpenGL 3.0, GL_ARB_framebuffer_object or the EXT
  // extensions): the view is then drawn at full resolution, which is said once on standard
  // error. Requires a current context.
  bool Begin(int width, int height, double scale);
  // Scales what was drawn since Begin into the rectangle at (x, y) of width x height pixels
  // of `destination` (the window when null), and directs drawing there. The scissor test
  // must be off. Each pixel doubled, the rectangle shows the lower left of the doubled
  // picture (an odd side loses half a pixel at its end).
  void End(int x, int y, int width, int height, RenderTarget* destination = nullptr);
  // Directs drawing back to the window without scaling anything (a view that failed).
  void Abandon();

  // The view's size in the target (0 x 0 before the first Begin).
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The target's own size (0 x 0 before the first Begin).
  int TargetWidth() const;
  int TargetHeight() const;

private:
  std::unique_ptr<RenderTarget> target_;
  int width_ = 0, height_ = 0;
  bool unavailable_ = false;
};

}  // namespace nesoria
