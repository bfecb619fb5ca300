#include "app/run/detail_control.h"

#include "app/world/world.h"

namespace nesoria {

DetailControl::DetailControl(World& world, std::optional<Detail> pinned, double budgetMs)
    : world_(world), pinned_(pinned.has_value()), governor_(budgetMs) {
  world_.SetDetail(pinned ? *pinned : governor_.Current());
}

void DetailControl::FrameDone(const FrameReport& frame) {
  if (pinned_) return;
  // The far field's lever comes and goes with the Horizon switch: a ladder of its own.
  if (const bool far = world_.Far() != nullptr; far != governor_.FarLever()) {
    governor_ = FrameGovernor(governor_.BudgetMs(), far);
    world_.SetDetail(governor_.Current());
  }
  if (!frame.viewDrawn || frame.ringMade || frame.landTilesMade > 0 || frame.texturesUploaded > 0) {
    governor_.Interrupt();
    return;
  }
  if (governor_.AddFrame(frame.ms)) world_.SetDetail(governor_.Current());
}

}  // namespace nesoria
