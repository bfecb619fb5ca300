// Settings put into effect: what the settings model holds, applied to the landscape, the sea,
// the camera, the renderer, the fog and the flight. View settings apply at once; settings that
// land tiles are made from apply when a ring is made again (the painter's copy for the
// workers, the ambient light, the tiles discarded). The Horizon switch creates or removes the
// far field, which this owns, and the terrain's detail (the frame budget's lever) is applied
// here for the view distance in force.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/timing/frame_governor.h"
#include "archipelago/land_cover_painter.h"
#include "archipelago/settings_model.h"
#include "random_landscape/base_random_hds.h"

namespace nesoria {

class CustomRandomHDS;
class FarField;
class FarFieldView;
class FlightControl;
class NearFieldFade;
class NesoriaLandscape;
class WorldScene;

// Land tiles the far field reaches around the camera's (the Horizon switch).
inline constexpr int32_t cFarFieldRadius = 32;
// With the horizon, where the near field hands over to the far one, as shares of its depth of
// view: it fades out from `from` and is gone at `to`; its sea turns opaque from
// `seaOpaqueFrom` to `from`. Beyond about 0.6 its bintrees are coarser than the far field's
// grid and split visibly as they come nearer, which a fade over the whole last stretch hides:
// at the hand-over of the straight flight from the start, no frame changes more against its
// neighbours than ordinary frames do (with a fade over the last quarter alone, 1.65 times
// against 1.24).
struct HandOver {
  float from, to, seaOpaqueFrom;
};
inline constexpr HandOver cHandOver{0.6f, 0.85f, 0.4f};

class SettingsApplier {
public:
  // All must outlive the applier. `landTileWorkers` as WorldEnvironment has it; `ringBusy`
  // tells whether a ring of land tiles is being made (the far field waits for it).
  SettingsApplier(WorldScene& scene, FlightControl& flight, LandCoverPainter& painter,
                  int32_t landTileWorkers, std::function<bool()> ringBusy);
  ~SettingsApplier();
  SettingsApplier(const SettingsApplier&) = delete;
  SettingsApplier& operator=(const SettingsApplier&) = delete;

  // The landscape settings are applied to; null removes the far field first.
  void SetLandscape(NesoriaLandscape* landscape);

  // The first settings, at activation: generation, the tiles' painting and the view.
  void ApplyFirst(const WorldSettings& s);
  // New settings of what land tiles are made from: applied, and the tiles held (near and
  // far) discarded for the ring that is made next.
  void ApplyGeneration(const WorldSettings& s);
  // The view settings applied to the sea, camera, renderer, fog and flight.
  void ApplyView(const WorldSettings& s);

  // The ambient light new land tiles are painted with (the settings' as of the last ring).
  float TileAmbient() const { return tileAmbient_; }

  // The terrain's detail (see World::CurrentDetail); SetDetail keeps it, ApplyDetail applies
  // it to the renderer for the view distance in force.
  const Detail& CurrentDetail() const { return detail_; }
  void SetDetail(const Detail& detail) { detail_ = detail; }
  void ApplyDetail();

  // The far field while the Horizon switch is on, else nullptr.
  FarField* Far() const { return farField_.get(); }
  FarFieldView* FarView() const { return farView_.get(); }
  // The far field's share of its radius that is drawn (0..1, 1 by default).
  double FarShare() const { return farShare_; }
  void SetFarShare(double share);
  // A near land tile just adopted, reduced into the far field (when there is one).
  void OfferToFarField(CustomRandomHDS& tile);
  // Removes the far field (before the landscape goes).
  void DropFarField();

private:
  // Depth of view; quality distance and fog follow from it, and so does how far around the
  // camera land tiles are made off the frame.
  void ApplyViewDistance(float depthOfView);
  // The far field created or removed as the Horizon switch says, with its fog.
  void ApplyHorizon(bool on);
  // Sets what land tiles are painted with, as a copy the workers may read while the settings
  // change: the painter with its thresholds, and the ambient light.
  void ApplyTilePainting();

  WorldScene& scene_;
  FlightControl& flight_;
  LandCoverPainter& painter_;
  int32_t landTileWorkers_;
  std::function<bool()> ringBusy_;
  NesoriaLandscape* landscape_ = nullptr;
  float tileAmbient_ = cDefaultAmbientLight;
  Detail detail_;
  double farShare_ = 1;
  // The copy of the painter that land tiles are painted with (ApplyTilePainting).
  std::shared_ptr<const LandCoverPainter> tilePainter_;
  std::unique_ptr<FarField> farField_;
  std::unique_ptr<FarFieldView> farView_;
  // The near field's fade into the far one, the renderer's draw target with the horizon.
  std::shared_ptr<NearFieldFade> fade_;
};

}  // namespace nesoria
