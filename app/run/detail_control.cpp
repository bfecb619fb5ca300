// The frame's detail each frame: pinned by --detail and --render-scale, or the governor's.
#include "app/run/detail_control.h"

#include <span>
#include <vector>

#include "app/world/world.h"

namespace nesoria {

namespace {

// The governor's levers: all of them (the far field's first while it is on), but the render
// scale's when it is pinned.
std::vector<Lever> FreeLevers(bool scalePinned, bool far) {
  std::vector<Lever> levers;
  for (const Lever& lever :
       far ? std::span<const Lever>(cHorizonLevers) : std::span<const Lever>(cLevers))
    if (!(scalePinned && lever.member == &Detail::renderScale)) levers.push_back(lever);
  return levers;
}

}  // namespace

DetailControl::DetailControl(World& world, std::optional<Detail> pinned,
                             std::optional<double> pinnedScale, double budgetMs)
    : world_(world),
      pinned_(pinned.has_value()),
      pinnedScale_(pinnedScale),
      governor_(budgetMs, FreeLevers(pinnedScale.has_value(), false),
                Detail{.renderScale = pinnedScale.value_or(1)}) {
  if (pinned) pinned->renderScale = pinnedScale.value_or(1);
  world_.SetDetail(pinned ? *pinned : governor_.Current());
}

void DetailControl::FrameDone(const FrameReport& frame) {
  if (pinned_) return;
  // The far field's lever comes and goes with the Horizon switch: a ladder of its own.
  if (const bool far = world_.Far() != nullptr; far != governor_.FarLever()) {
    governor_ = FrameGovernor(governor_.BudgetMs(), FreeLevers(pinnedScale_.has_value(), far),
                              Detail{.renderScale = pinnedScale_.value_or(1)});
    world_.SetDetail(governor_.Current());
  }
  if (!frame.viewDrawn || frame.ringMade || frame.landTilesMade > 0 || frame.texturesUploaded > 0) {
    governor_.Interrupt();
    return;
  }
  if (governor_.AddFrame(frame.ms)) world_.SetDetail(governor_.Current());
}

}  // namespace nesoria
