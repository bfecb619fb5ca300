// The view's off-screen target at a lower resolution, and its blit up to the window.
#include "app/window/scaled_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace nesoria {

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
  const auto doubled = [](int f, int t) { return std::abs(2 * f - t) <= 1; };
  return doubled(from.first, to.first) && doubled(from.second, to.second) ? BlitFilter::bfNearest
                                                                          : BlitFilter::bfLinear;
}

bool ScaledView::Begin(int width, int height, double scale) {
  if (unavailable_) return false;
  const auto [w, h] = Size(width, height, scale);
  try {
    if (!target_ || target_->Width() != w || target_->Height() != h) {
      target_.reset();  // the old one's memory first
      target_ = std::make_unique<RenderTarget>(w, h);
    }
    if (!target_->CanBlit()) throw GLError("the OpenGL context cannot blit between framebuffers");
  } catch (const std::exception& e) {
    unavailable_ = true;
    target_.reset();
    std::cerr << "nesoria: the view is drawn at the window's resolution only: " << e.what()
              << std::endl;
    return false;
  }
  target_->Bind();
  return true;
}

void ScaledView::End(int x, int y, int width, int height, RenderTarget* destination) {
  target_->BlitTo(destination, x, y, width, height,
                  Filter({target_->Width(), target_->Height()}, {width, height}));
}

void ScaledView::Abandon() {
  if (target_) target_->Unbind();
}

int ScaledView::Width() const { return target_ ? target_->Width() : 0; }
int ScaledView::Height() const { return target_ ? target_->Height() : 0; }

}  // namespace nesoria
