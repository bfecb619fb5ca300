// Films: a flight drawn offline, frame by frame, at t = i / fps. Each frame places the camera
// for its moment, waits until every land tile in reach is made (with the horizon, every far
// tile too, all shown at once, none fading in), sets the sea to the frame's
// own time and draws into an off-screen target of the video's size, which may be larger than
// the screen. Nothing depends on how fast the machine is, so two films of one flight have the
// same frames. The same frame on its own serves --replay FILE --at SECONDS --screenshot. A
// render scale below 1 (only ever a pinned one) draws the view smaller and scales it up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/image/bitmap.h"

namespace nesoria {

class ProgressBar;
class RenderTarget;
class ScaledView;
class VideoEncoder;
class World;

class FilmMaker {
public:
  // Places the world's camera for the frame at `seconds`; `step` is the time since the frame
  // before (0 for the first frame).
  using Director = std::function<void(double seconds, double step)>;

  // `world` must be activated and outlive the maker; its context must be current whenever
  // a frame is drawn. Stops the world's frame-loop timer for the maker's lifetime: frames
  // come from the maker only.
  FilmMaker(World& world, Director director);
  ~FilmMaker();
  FilmMaker(const FilmMaker&) = delete;
  FilmMaker& operator=(const FilmMaker&) = delete;

  // The frame at `seconds`, `width` x `height` pixels, top row first.
  Bitmap24 Frame(double seconds, double step, int width, int height);

  // Films `frames` frames at the encoder's rate and size. Between frames `between` runs (the
  // window's events, its picture) and `stopAsked` is asked: true ends the film after the
  // frame in hand. `progress` shows the frames done and the time left. Returns the frames
  // encoded.
  int64_t Film(VideoEncoder& video, int64_t frames, ProgressBar& progress,
               const std::function<void()>& between, const std::function<bool()>& stopAsked);

private:
  World& world_;
  Director director_;
  std::unique_ptr<RenderTarget> target_;
  std::unique_ptr<ScaledView> scaled_;
};

}  // namespace nesoria
