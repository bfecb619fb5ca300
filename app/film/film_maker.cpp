// The film maker: draws a flight offline, frame by frame, with every tile in reach made.
#include "app/film/film_maker.h"

#include <chrono>
#include <cmath>

#include "app/window/scaled_view.h"
#include "app/world/world.h"
#include "platform/gl/gl.h"
#include "platform/gl/gl_state_scope.h"
#include "platform/gl/render_target.h"
#include "platform/media/video_encoder.h"
#include "random_landscape/far_field_view.h"
#include "tile_export/progress_bar.h"

namespace nesoria {

// Draws a flight into bitmaps one by one, with times counted from the frame index instead of the
// machine's clock. Film loops over the frames and calls Frame for each, then hands the picture to
// the encoder. Inside Frame the order matters: the director places the camera first, because the
// tiles in reach depend on where it stands, and the sea clock is set before the scene is drawn.
// The off-screen target is kept from frame to frame.
FilmMaker::FilmMaker(World& world, Director director)
    : world_(world), director_(std::move(director)), scaled_(std::make_unique<ScaledView>()) {
  world_.FrameTimer().SetEnabled(false);
}

FilmMaker::~FilmMaker() {
  if (world_.Landscape()) world_.SetSeaClock({});
  if (FarFieldView* far = world_.FarView()) far->SetImmediate(false);
}

Bitmap24 FilmMaker::Frame(double seconds, double step, int width, int height) {
  director_(seconds, step);
  world_.MakeTilesInReach();
  // The far tiles made are all shown at once, none fading in over the machine's own time.
  if (FarFieldView* far = world_.FarView()) far->SetImmediate(true);
  // The sea at the frame's own moment, in whole milliseconds as its clock counts.
  const uint32_t ms = uint32_t(std::llround(seconds * 1000));
  // The lambda holds its own copy of the time, so the sea stays at this moment after Frame
  // returns. At 30 frames a second, frame 2 is at 66.67 ms and gives 67.
  world_.SetSeaClock([ms] { return ms; });
  if (!target_ || target_->Width() != width || target_->Height() != height)
    target_ = std::make_unique<RenderTarget>(width, height);
  const GLStateScope scope(GL_ENABLE_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT |
                           GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  target_->Bind();
  // glClear obeys the scissor box and the write masks, so both are opened first; otherwise parts
  // of the previous frame could stay in the reused target.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  const double scale = world_.CurrentDetail().renderScale;
  // When Begin returns false the view is drawn at full size instead.
  if (scale < 1 && scaled_->Begin(width, height, scale)) {
    world_.Buffer().Render(world_.Scene(), world_.Camera(), scaled_->Width(), scaled_->Height(), 0,
                           0);
    scaled_->End(0, 0, width, height, target_.get());
  } else {
    world_.Buffer().Render(world_.Scene(), world_.Camera(), width, height, 0, 0);
  }
  Bitmap24 picture = target_->ReadPixels();
  target_->Unbind();
  return picture;
}

int64_t FilmMaker::Film(VideoEncoder& video, int64_t frames, ProgressBar& progress,
                        const std::function<void()>& between,
                        const std::function<bool()>& stopAsked) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const double period = 1.0 / video.Fps();
  int64_t done = 0;
  progress.Update(0, frames, 0);
  while (done < frames) {
    if (between) between();
    // Asked before the frame is drawn, so `done` counts encoded frames only; a stop on the first
    // pass returns 0.
    if (stopAsked && stopAsked()) break;
    // Multiplied from the index, not summed, so rounding errors do not pile up: at 25 frames a
    // second, frame 50 is at 2 s.
    const double seconds = double(done) * period;
    video.AddFrame(Frame(seconds, done == 0 ? 0 : period, video.Width(), video.Height()));
    ++done;
    progress.Update(done, frames, std::chrono::duration<double>(Clock::now() - start).count());
  }
  progress.Finish();
  return done;
}

}  // namespace nesoria
