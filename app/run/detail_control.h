// The frame's detail from frame to frame: pinned (--detail full, min or a share of the
// full-resolution radius, with the render scale --render-scale gives or 1), or set by the frame
// governor from the time each frame took (with a pinned render scale, the governor moves the
// terrain's levers only). Frames
// whose time the detail has no part in say nothing to the governor: a frame that made a ring
// of land tiles, one in which a land tile arrived or textures were uploaded, and one that drew
// no view (the waiting message).
#pragma once

#include <optional>

#include "app/run/frame_loop.h"
#include "app/timing/frame_governor.h"

namespace nesoria {

class World;

class DetailControl {
public:
  // `world` must outlive the control. Without `pinned`, the governor holds the frames within
  // `budgetMs` (the display's refresh period); it starts at the full detail. `pinnedScale`
  // keeps the render scale, which is otherwise the governor's, or 1 with a pinned detail.
  // The world gets its first detail now.
  DetailControl(World& world, std::optional<Detail> pinned, std::optional<double> pinnedScale,
                double budgetMs);

  // A frame of the loop has been shown.
  void FrameDone(const FrameReport& frame);

  bool Pinned() const { return pinned_; }
  const FrameGovernor& Governor() const { return governor_; }

private:
  World& world_;
  bool pinned_;
  std::optional<double> pinnedScale_;
  FrameGovernor governor_;
};

}  // namespace nesoria
