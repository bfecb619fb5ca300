// The terrain's detail each frame: pinned by --detail, or set by the frame governor.
#include "app/run/detail_control.h"

#include "app/world/world.h"

namespace nesoria {

DetailControl::DetailControl(World& world, std::optional<Detail> pinned, double budgetMs)
    : world_(world), pinned_(pinned.has_value()), governor_(budgetMs) {
  world_.SetDetail(pinned ? *pinned : governor_.Current());
}

void DetailControl::FrameDone(const FrameReport& frame) {
  if (pinned_) return;
  if (!frame.viewDrawn || frame.ringMade || frame.landTilesMade > 0 || frame.texturesUploaded > 0) {
    governor_.Interrupt();
    return;
  }
  if (governor_.AddFrame(frame.ms)) world_.SetDetail(governor_.Current());
}

}  // namespace nesoria
