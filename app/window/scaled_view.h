// The 3D view drawn at a lower resolution than the window's and scaled up to it, as engines
// hold a frame bound by fill: an off-screen target of the scaled size, kept from frame to
// frame with the one of the size before it (the governor goes back and forth between two
// scales, and a new target costs a software rasterizer 20 to 55 ms; a target larger than the
// view would cost a millisecond a frame, as its clear is then a scissored one), whose picture
// is blitted into the view's rectangle: filtered linearly, or at a scale of one half each pixel
// doubled, which a software rasterizer does in two thirds of the time and which blurs nothing;
// there the rows of plain sky at the top of each strip of columns are cleared to its colour rather
// than scaled. What is drawn after it (the bar, the overlays) is at the window's own resolution.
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

  // Directs drawing into a target of Size(width, height, scale), with the viewport over it.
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

  // The target's size (0 x 0 before the first Begin).
  int Width() const;
  int Height() const;
  // Targets made so far.
  int TargetsMade() const { return targetsMade_; }

private:
  std::unique_ptr<RenderTarget> target_;
  std::unique_ptr<RenderTarget> before_;  // the target of the size before, kept
  int targetsMade_ = 0;
  bool unavailable_ = false;
};

}  // namespace nesoria
