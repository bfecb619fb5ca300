#include "app/run/frame_loop.h"

#include <algorithm>
#include <chrono>

#include <GLFW/glfw3.h>

#include "app/overlays/overlays.h"
#include "app/run/window_pump.h"
#include "app/timing/frame_pacer.h"
#include "app/timing/main_thread_queue.h"
#include "app/window/desktop_window.h"
#include "app/window/frame_paint.h"
#include "app/window/screenshots.h"
#include "app/world/world.h"
#include "platform/gl.h"
#include "platform/texture.h"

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
  while (!window_.Terminated() && !window_.CloseRequested()) {
    // Sleep until events come, the next frame is due or the status timer is.
    pacer_.SetStopped(window_.Minimised());
    const double wait = std::min(
        std::chrono::duration<double>(pacer_.WaitTime(queue_.HasPending(), world_.StatusTimerDue()))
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
    if (window_.Damaged() && !window_.Terminated() && !window_.Minimised()) Paint();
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
  bool viewDrawn = false;
  {
    FramePaint frame(window_);  // 3. the frame's scope, the window cleared
    if (!frame.Drawable()) return;
    viewDrawn = frame.DrawView(world_);  //    the 3D view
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
    // While a ring is made the window shows its progress (the view stays on for new settings).
    if (window_.Damaged() ||
        ((!world_.Rendering() || world_.MakingRing()) && now - lastPaint >= cPumpRepaintPeriod)) {
      Paint();
      lastPaint = now;
    }
  });
}

}  // namespace nesoria
