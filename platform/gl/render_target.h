// Reading back what was drawn: an off-screen render target (a framebuffer object with RGBA8
// colour and a 24-bit depth / 8-bit stencil buffer) for tests and tools that draw without a
// visible window, and a read of the current back buffer for screenshots. Both deliver a
// Bitmap24 with the top row first. A target's picture can also be scaled into another target
// or the window (a view drawn at a lower resolution).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gl/gl.h"
#include "platform/image/bitmap.h"

namespace nesoria {

// How a blit that changes the size fills the destination's pixels: from the four nearest
// source pixels, weighted (smooth), or from the nearest one alone (a software rasterizer does
// that in about two thirds of the time; at exactly twice the size it doubles each pixel).
enum class BlitFilter { bfLinear, bfNearest };

// A rectangle of a target's pixels: its lower-left corner and its size.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class RenderTarget {
public:
  // Creates the framebuffer on the current context. Throws std::invalid_argument for a size
  // that is not positive, GLError when the context has no framebuffer objects (OpenGL 3.0,
  // GL_ARB_framebuffer_object or GL_EXT_framebuffer_object with packed depth-stencil) or the
  // framebuffer is incomplete. Requires a current context (AssertionFailure otherwise).
  RenderTarget(int width, int height);
  // Frees the framebuffer (only forgotten if its context is no longer current).
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Directs drawing into the target and sets the viewport to cover it.
  void Bind();
  // Directs drawing to the window's default framebuffer again.
  void Unbind();
  // The target's colour buffer, top row first. Leaves the framebuffer binding as it was.
  Bitmap24 ReadPixels() const;
  // Scales the part `source` of the colour buffer (all of it when none is given), filtered by
  // `filter`, into the rectangle at (x, y) of width x height pixels of `destination` (the
  // window's default framebuffer when null), and directs drawing there. With the scissor test
  // on, only the scissor box is written. Throws GLError when the context cannot blit between
  // framebuffers (OpenGL 3.0, GL_ARB_framebuffer_object or GL_EXT_framebuffer_blit),
  // std::invalid_argument for a rectangle without area or a source beyond the target.
  void BlitTo(RenderTarget* destination, int x, int y, int width, int height,
              BlitFilter filter = BlitFilter::bfLinear,
              std::optional<PixelRect> source = std::nullopt) const;
  // How many rows at the top of the colour buffer's columns x to x + columns - 1, counted from
  // the top, hold nothing but the colour of the first of them in the top row, which is given
  // in `bgra` (blue, green, red, alpha); at most `most`. Reads them back, a band of rows at a
  // time, waiting for the drawing to finish; leaves the framebuffer binding as it was. The
  // columns must lie within the target (std::invalid_argument).
  int UniformTopRows(int x, int columns, int most, std::array<uint8_t, 4>& bgra) const;
  // Whether BlitTo works on this context.
  bool CanBlit() const;

private:
  int width_;
  int height_;
  uint64_t contextSerial_ = 0;
  GLuint framebuffer_ = 0;
  GLuint colourBuffer_ = 0;
  GLuint depthStencilBuffer_ = 0;
  mutable std::vector<uint32_t> rowsRead_;  // UniformTopRows's, kept for the next frame
};

// The current context's back buffer (lower-left width x height pixels), top row first.
// Width and height must be positive (std::invalid_argument); no render target may be bound
// (AssertionFailure).
Bitmap24 ReadBackBuffer(int width, int height);

}  // namespace nesoria
