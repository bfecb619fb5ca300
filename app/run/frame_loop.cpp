// The frame loop: timer ticks, events, pacing and the paint of each frame, in one place.
#include "app/run/frame_loop.h"

#include <algorithm>
#include <chrono>

#include <GLFW/glfw3.h>

#include "app/overlays/overlays.h"
#include "app/timing/frame_pacer.h"
#include "app/timing/main_thread_queue.h"
#include "app/window/desktop_window.h"
#include "app/window/frame_paint.h"
#include "app/window/screenshots.h"
#include "app/world/window_pump.h"
#include "app/world/world.h"
#include "platform/gl/gl.h"
#include "platform/gl/texture.h"

namespace nesoria {

namespace {

using Clock = std::chrono::steady_clock;

// The window repaints itself during a generation at most this often when nothing damaged it
// (the waiting message, the bar and the progress are then on show).
constexpr auto cPumpRepaintPeriod = std::chrono::milliseconds(100);
// The longest the loop sleeps in the event wait without looking at its timers again.
constexpr double cLongestWaitSeconds = 0.5;

}  // namespace

FrameLoop::FrameLoop(World& world, DesktopWindow& window, Overlays& overlays,
                     Screenshots& screenshots, MainThreadQueue& queue, FramePacer& pacer)
    : world_(world),
      window_(window),
      overlays_(overlays),
      screenshots_(screenshots),
      queue_(queue),
      pacer_(pacer) {
  world_.FrameTimer().SetOnTimer([this] { OnFrameTick(); });
}

void FrameLoop::Run() {
  while (!window_.Terminated() && !window_.CloseRequested())
    RunOnce();
}

bool FrameLoop::RepaintWaiting() const {
  // While the view flies, the next frame paints the window anyway.
  return window_.Damaged() && !window_.Terminated() && !window_.Minimised() && !world_.Rendering();
}

void FrameLoop::RunOnce() {
  // Sleep until events come, the next frame (or repaint) is due or the status timer is.
  pacer_.SetStopped(window_.Minimised());
  const double wait = std::min(
      std::chrono::duration<double>(
          pacer_.WaitTime(queue_.HasPending() || RepaintWaiting(), world_.StatusTimerDue()))
          .count(),
      cLongestWaitSeconds);
  if (wait > 0)
    glfwWaitEventsTimeout(wait);
  else
    glfwPollEvents();
  pacer_.SetStopped(window_.Minimised());
  // A frame: the tick handed over runs OnFrameTick here.
  if (queue_.HasPending() && pacer_.FrameDue()) {
    pacer_.FrameStarted();
    queue_.ServePending();
  }
  world_.PollStatusTimer(Clock::now());
  // A window uncovered, resized or changed by a key is painted as paced as a frame: a key held
  // down repeats many times a second, and each repeat damages the window.
  if (RepaintWaiting() && pacer_.FrameDue()) {
    pacer_.FrameStarted();
    Paint();
  }
}

void FrameLoop::OnFrameTick() {
  const Clock::time_point start = Clock::now();
  const int64_t uploadsBefore = Texture::UploadCount();
  world_.OnFrameTick();  // 1. a ring asked for, or 2. the flight
  if (onFlown_ && world_.Rendering() && !world_.RingRequested()) onFlown_();
  viewDrawn_ = false;
  paintDone_ = start;
  Paint();  // 3 to 5
  if (!onFrameDone_) return;
  const World::TickReport& tick = world_.LastTick();
  using Ms = std::chrono::duration<double, std::milli>;
  onFrameDone_({.ms = Ms(std::max(paintDone_, start) - start).count(),
                .ringMade = tick.ringMade,
                .viewDrawn = viewDrawn_,
                .landTilesMade = tick.landTilesMade,
                .texturesUploaded = Texture::UploadCount() - uploadsBefore});
}

void FrameLoop::Paint() {
  ++paints_;
  bool viewDrawn = false;
  {
    FramePaint frame(window_);  // 3. the frame's scope, the window cleared
    if (!frame.Drawable()) return;
    //    the 3D view, a picture to be saved at its own scale
    viewDrawn = frame.DrawView(
        world_, scaledView_,
        screenshots_.Requested() ? screenshotScale_ : world_.CurrentDetail().renderScale);
    frame.WholeWindow();
    overlays_.Draw(&world_, window_.BarPixels());                 // 4. the overlays
    screenshots_.TakeIfRequested(frame.Width(), frame.Height());  // 5. the picture, then
  }
  // A swap that waits for the display would count its wait as work: there the frame's work
  // ends once the drawing has finished.
  const bool synced = window_.VerticalSync();
  if (synced) glFinish();
  if (synced) paintDone_ = Clock::now();
  window_.Swap();  //    the swap
  if (!synced) paintDone_ = Clock::now();
  viewDrawn_ = viewDrawn;
  window_.ClearDamage();
  if (viewDrawn && onViewPainted_) onViewPainted_();
}

MessagePump FrameLoop::Pump() {
  // The pump must not change the land being generated: it keeps the random generator's
  // state, and it never runs a frame (frames come only from the loop).
  return KeepingRandomState([this, lastPaint = Clock::time_point{}]() mutable {
    glfwPollEvents();
    const Clock::time_point now = Clock::now();
    world_.PollStatusTimer(now);
    // While a ring is made the window shows its progress (the view stays on for new settings);
    // a damaged window is painted again too, as paced as a frame whatever the keys do.
    const bool wanted = window_.Damaged() || ((!world_.Rendering() || world_.MakingRing()) &&
                                              now - lastPaint >= cPumpRepaintPeriod);
    if (wanted && !window_.Minimised() && pacer_.FrameDue()) {
      pacer_.FrameStarted();
      Paint();
      lastPaint = now;
    }
  });
}

}  // namespace nesoria
