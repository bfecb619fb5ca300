// The view's off-screen target at a lower resolution, and its blit up to the window.
#include "app/window/scaled_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>

#include "platform/gl/gl_state_scope.h"

namespace nesoria {

namespace {

// Strips of columns, each with its own band of sky: a mountain at one side of the view leaves
// the sky above the rest.
constexpr int cSkyStrips = 4;

}  // namespace

ScaledView::ScaledView() = default;
ScaledView::~ScaledView() = default;

std::pair<int, int> ScaledView::Size(int width, int height, double scale) {
  const auto side = [scale](int full) {
    const long most = std::max(full, 1);
    return int(std::clamp(std::lround(full * scale), 1L, most));
  };
  return {side(width), side(height)};
}

BlitFilter ScaledView::Filter(std::pair<int, int> from, std::pair<int, int> to) {
  const auto doubled = [](int f, int t) { return 2 * f == t || 2 * f == t + 1; };
  return doubled(from.first, to.first) && doubled(from.second, to.second) ? BlitFilter::bfNearest
                                                                          : BlitFilter::bfLinear;
}

bool ScaledView::Begin(int width, int height, double scale) {
  if (unavailable_) return false;
  const auto [w, h] = Size(width, height, scale);
  try {
    const auto is = [w, h](const std::unique_ptr<RenderTarget>& t) {
      return t && t->Width() == w && t->Height() == h;
    };
    if (!is(target_)) {
      std::swap(target_, before_);
      if (!is(target_)) {
        target_.reset();  // the older one's memory first
        target_ = std::make_unique<RenderTarget>(w, h);
        ++targetsMade_;
      }
    }
    if (!target_->CanBlit()) throw GLError("the OpenGL context cannot blit between framebuffers");
  } catch (const std::exception& e) {
    unavailable_ = true;
    target_.reset();
    before_.reset();
    std::cerr << "nesoria: the view is drawn at the window's resolution only: " << e.what()
              << std::endl;
    return false;
  }
  target_->Bind();
  return true;
}

void ScaledView::End(int x, int y, int width, int height, RenderTarget* destination) {
  const int w = target_->Width(), h = target_->Height();
  if (Filter({w, h}, {width, height}) == BlitFilter::bfLinear) {
    target_->BlitTo(destination, x, y, width, height);
    return;
  }
  // Each pixel doubled, into twice the target's size: the scissor cuts off the column or row
  // by which an odd side falls short of it.
  const GLStateScope scissor(GL_SCISSOR_BIT);
  glEnable(GL_SCISSOR_TEST);
  // A sky with nothing in it, at the top of each strip of columns: its rows are cleared to
  // its colour instead of scaled, which takes a software rasterizer a fraction of the time,
  // with the same pixels. The lowest row is always scaled. Every strip is read before any is
  // scaled: a read of the target after a blit from it would wait for that blit.
  std::array<int, cSkyStrips> skies{};
  std::array<std::array<uint8_t, 4>, cSkyStrips> colours{};
  for (int strip = 0; strip < cSkyStrips; ++strip) {
    const int c0 = w * strip / cSkyStrips, c1 = w * (strip + 1) / cSkyStrips;
    if (c1 > c0)
      skies[size_t(strip)] = target_->UniformTopRows(c0, c1 - c0, h - 1, colours[size_t(strip)]);
  }
  for (int strip = 0; strip < cSkyStrips; ++strip) {
    const int c0 = w * strip / cSkyStrips, c1 = w * (strip + 1) / cSkyStrips;
    if (c1 <= c0) continue;
    const int sky = skies[size_t(strip)];
    const std::array<uint8_t, 4>& bgra = colours[size_t(strip)];
    const int left = x + 2 * c0, right = std::min(x + 2 * c1, x + width);
    glScissor(left, y, right - left, height);
    target_->BlitTo(destination, left, y, 2 * (c1 - c0), 2 * (h - sky), BlitFilter::bfNearest,
                    PixelRect{c0, 0, c1 - c0, h - sky});
    const int skyBottom = y + 2 * (h - sky);
    if (sky == 0 || skyBottom >= y + height) continue;
    glScissor(left, skyBottom, right - left, y + height - skyBottom);
    // Saved only now: the colour buffer's group holds the draw buffer, which is the
    // destination's from here on.
    const GLStateScope clear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(bgra[2] / 255.0f, bgra[1] / 255.0f, bgra[0] / 255.0f, bgra[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

void ScaledView::Abandon() {
  if (target_) target_->Unbind();
}

int ScaledView::Width() const { return target_ ? target_->Width() : 0; }
int ScaledView::Height() const { return target_ ? target_->Height() : 0; }

}  // namespace nesoria
