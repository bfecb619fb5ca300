// The frame loop, in one place. The frame-loop timer's thread hands a tick over and waits
// (app/timing/async_timer.h); the loop sleeps in the window system's event wait until then,
// taking keys and mouse in as they come, and serves the tick when the pacer says a frame is
// due. A frame is, top to bottom:
//
//   1. the tick: a ring of land tiles asked for is made (it takes the frame), or
//   2. the flight: time step, position, landscape update, keys and camera height;
//   3. the paint: the window cleared and the 3D view drawn;
//   4. the overlays: bar, waiting message, map, panel, help, notes;
//   5. a screenshot read back if one is asked for, and the swap.
//
// Between frames the loop runs the 500 ms status timer and paints a window that was uncovered,
// resized or changed by a key while no frame is coming, paced as frames are: however fast keys
// repeat, the window is painted at most at the display's refresh rate. While a land tile is
// generated on this thread, generation yields to Pump(): it takes window events in and keeps
// the waiting message, the bar and the caption alive, but never runs a frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "app/timing/frame_report.h"
#include "app/window/scaled_view.h"
#include "platform/jobs/message_pump.h"

namespace nesoria {

class DesktopWindow;
class FramePacer;
class MainThreadQueue;
class Overlays;
class Screenshots;
class World;

class FrameLoop {
public:
  // All must outlive the loop. Installs itself as the world's frame-loop handler.
  FrameLoop(World& world, DesktopWindow& window, Overlays& overlays, Screenshots& screenshots,
            MainThreadQueue& queue, FramePacer& pacer);
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // Called after the world's part of every frame, before its paint (a replay places the
  // camera, a recording takes its key).
  void SetOnFlown(std::function<void()> handler) { onFlown_ = std::move(handler); }
  // Called after every paint that drew the 3D view, before it is shown (the measurements).
  void SetOnViewPainted(std::function<void()> handler) { onViewPainted_ = std::move(handler); }
  // Called after every frame of the loop (not after the paints between frames), when shown.
  void SetOnFrameDone(std::function<void(const FrameReport&)> handler) {
    onFrameDone_ = std::move(handler);
  }

  // The render scale a picture that is saved is drawn at, whatever the world's: 1 (the
  // default) unless a scale is pinned.
  void SetScreenshotRenderScale(double scale) { screenshotScale_ = scale; }

  // Runs until the window is terminated (Escape, the measurements) or asked to close.
  void Run();
  // One turn of Run: waits for events, the next due frame or the status timer, then serves a
  // frame that is due, the status timer, and a repaint of a damaged window when the pacer
  // lets a frame start (while the view flies, the next frame repaints it instead).
  void RunOnce();
  // One frame, as the frame-loop timer hands it over.
  void OnFrameTick();
  // Paints the window now: steps 3 to 5 of a frame.
  void Paint();
  // What generation's yields do on this thread (see above).
  MessagePump Pump();
  // Paints since the loop was made: frames, repaints and the pump's.
  int64_t Paints() const { return paints_; }

private:
  World& world_;
  DesktopWindow& window_;
  Overlays& overlays_;
  Screenshots& screenshots_;
  MainThreadQueue& queue_;
  FramePacer& pacer_;
  std::function<void()> onFlown_;
  std::function<void()> onViewPainted_;
  std::function<void(const FrameReport&)> onFrameDone_;
  ScaledView scaledView_;  // the view below a render scale of 1
  double screenshotScale_ = 1;
  // When the last paint's picture was done, and whether it drew the view.
  std::chrono::steady_clock::time_point paintDone_{};
  bool viewDrawn_ = false;
  int64_t paints_ = 0;

  // A damaged window waits for a paint of its own (no frame is coming to paint it).
  bool RepaintWaiting() const;
};

}  // namespace nesoria
