// Rings of land tiles made for the start, moves, places and new settings.
#include "app/world/ring_maker.h"

#include <algorithm>
#include <cmath>

#include "app/flight/flight_control.h"
#include "app/flight/level_view.h"
#include "app/world/settings_applier.h"
#include "app/world/window_host.h"
#include "archipelago/archipelago_configuration.h"
#include "archipelago/settings_model.h"
#include "platform/base/assertion.h"
#include "platform/base/scope_exit.h"
#include "platform/scene/camera.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

std::pair<double, double> WithinWorldEdge(double frameX, double frameZ) {
  NESORIA_ASSERT(std::isfinite(frameX) && std::isfinite(frameZ));
  return {std::clamp(frameX, -cWorldEdge, cWorldEdge), std::clamp(frameZ, -cWorldEdge, cWorldEdge)};
}

void RingMaker::Make(std::optional<std::pair<double, double>> startUp) {
  NesoriaLandscape& n = *landscape_;
  // Rings take a while; a close or Escape meanwhile ends one after the tile in hand, and so
  // does a new request, which is carried out instead.
  making_ = true;
  n.SetOnStopInitialize([this] { return QuitAsked() || Requested(); });
  const ScopeExit done([this] {
    making_ = false;
    landscape_->SetOnStopInitialize({});
  });
  if (startUp) {
    p_.setRendering(false);
    n.Initialize(startUp->first, startUp->second);
  }
  while (Requested() && !QuitAsked()) {
    const Vector3d camera = p_.camera.FramePosition();
    std::pair<double, double> at{camera.x, camera.z};
    if (placeRequested_) {
      // The place's settings, a move there and its view, all from now on.
      const Place place = *placeRequested_;
      placeRequested_.reset();
      WorldSettings next = place.settings;
      next.wireframe = p_.settings.Current().wireframe;
      next.speedMultiplier = p_.flight.SpeedMultiplier();
      const SettingsChange change = p_.settings.Set(next);
      if (change.view) p_.apply.ApplyView(p_.settings.Current());
      if (change.generation) regenerationRequested_ = true;
      moveRequested_ = WithinWorldEdge(place.x, place.z);
      poseRequested_ = Pose{place.height, place.heading, place.pitch};
    }
    if (regenerationRequested_) {
      regenerationRequested_ = false;
      p_.apply.ApplyGeneration(p_.settings.Current());
    }
    if (moveRequested_) {
      at = *moveRequested_;
      moveRequested_.reset();
      p_.setRendering(false);  // the waiting message, as at start-up
      if (poseRequested_) {
        p_.flight.SetCamHeight(poseRequested_->height);
        SetHeadingAndPitch(p_.camera, poseRequested_->heading, poseRequested_->pitch);
        poseRequested_.reset();
      }
    }
    n.Relocate(at.first, at.second);
  }
  if (QuitAsked()) {
    p_.host.Terminate();
    return;
  }
  // The renderer reads the camera's origin itself (SetOriginCamera).
  p_.camera.RecentreOrigin();
  p_.setRendering(true);
  p_.flight.Start();
  p_.flight.SettleHeight();
}

bool RingMaker::QuitAsked() {
  if (!quitAsked_)
    quitAsked_ =
        p_.host.CloseRequested() || (p_.isKeyDown ? p_.isKeyDown(VK_ESCAPE) : IsKeyDown(VK_ESCAPE));
  return quitAsked_;
}

}  // namespace nesoria
