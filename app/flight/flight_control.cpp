// One frame of flight: the time step, the landscape's growth, the keys and the camera's height.
#include "app/flight/flight_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "app/flight/far_limit.h"
#include "app/flight/level_view.h"
#include "app/flight/position_text.h"
#include "app/flight/step_ladder.h"
#include "platform/jobs/clock.h"
#include "platform/scene/camera.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

namespace {
// The landscape grows at most four times a second: this many ms must have passed, strictly.
constexpr uint32_t cUpdatePeriodMs = 250;
// Flight per second of the frame's time step.
constexpr float cFlySpeed = 10;    // frame units forward or back (arrows up and down)
constexpr float cClimbSpeed = 10;  // frame units up or down (Page Up, Page Down)
constexpr float cTurnRate = 50;    // degrees (arrows left and right)
// Shift held makes all of them this many times faster.
constexpr double cShiftFactor = 5;
}  // namespace

FlightControl::FlightControl(Camera& camera, TerrainRenderer& renderer, FlightHooks hooks)
    : camera_(camera), renderer_(renderer), hooks_(std::move(hooks)) {}

uint32_t FlightControl::Now() const {
  return hooks_.tickCount ? hooks_.tickCount() : GetTickCount();
}

bool FlightControl::KeyDown(VirtualKeyCode vk) const {
  return hooks_.isKeyDown ? hooks_.isKeyDown(vk) : IsKeyDown(vk);
}

void FlightControl::Start() { start_ = lastUpdate_ = Now(); }

void FlightControl::Frame() {
  const uint32_t now = Now();
  // Unsigned 32-bit difference: a wrap of the tick counter still gives the small step.
  const double deltaTime = double(uint32_t(now - start_)) / 1000.0;
  start_ = now;
  positionText_ = FormatCameraPosition(camera_.FramePosition());
  if (uint32_t(Now() - lastUpdate_) > cUpdatePeriodMs) {
    if (hooks_.updateLandscape) hooks_.updateLandscape();
    lastUpdate_ = Now();  // after the update, which may have taken long
  }
  ProcessKeyboard(deltaTime);
}

void FlightControl::ProcessKeyboard(double deltaTime) {
  shiftHeld_ = KeyDown(VK_SHIFT);
  const float speed = float(shiftHeld_ ? cShiftFactor * deltaTime : deltaTime);
  if (KeyDown(VK_RIGHT)) Turn(cTurnRate * speed);
  if (KeyDown(VK_LEFT)) Turn(-cTurnRate * speed);
  const float flight = float(speed * speedMultiplier_);  // exactly `speed` at 1
  if (KeyDown(VK_UP)) camera_.Move(cFlySpeed * flight);
  if (KeyDown(VK_DOWN)) camera_.Move(-cFlySpeed * flight);
  if (KeyDown(VK_PRIOR)) camHeight_ += cClimbSpeed * speed;
  if (KeyDown(VK_NEXT)) camHeight_ -= cClimbSpeed * speed;
  if (KeyDown(VK_ESCAPE)) {
    if (hooks_.terminate) hooks_.terminate();
    return;
  }
  if (camHeight_ < 1.0f) camHeight_ = 1.0f;
  KeepWithinWorld();
  KeepAboveGround();
}

void FlightControl::KeepWithinWorld() {
  const Vector3d p = camera_.FramePosition();
  const double x = std::clamp(p.x, -cWorldEdge, cWorldEdge);
  const double z = std::clamp(p.z, -cWorldEdge, cWorldEdge);
  if (x == p.x && z == p.z) {
    atEdge_ = false;
    return;
  }
  camera_.SetFramePosition({x, p.y, z});
  if (!atEdge_ && hooks_.reachedEdge) hooks_.reachedEdge();
  atEdge_ = true;
}

void FlightControl::SettleHeight() {
  KeepAboveGround();
  positionText_ = FormatCameraPosition(camera_.FramePosition());
}

void FlightControl::KeepAboveGround() {
  // The height is recomputed from scratch every frame: looking up or down never climbs.
  const Vector3f a = camera_.AbsolutePosition();
  Vector3f p = camera_.Position();
  p.y = renderer_.InterpolatedHeight({a.x, a.y, a.z, 1});
  const float seaLevel = hooks_.seaLevel ? hooks_.seaLevel() : 0.0f;
  if (seaLevel > p.y) p.y = seaLevel;
  p.y = (p.y + camHeight_) * renderer_.Scale().y;
  camera_.SetPosition(p);
}

void FlightControl::MouseDown(int32_t x, int32_t y) {
  mx_ = x;
  my_ = y;
}

void FlightControl::MouseMove(ShiftState shift, int32_t x, int32_t y) {
  if (!(shift & ssLeft)) return;
  // One pixel is one degree; a move turns or pitches, never both (ties pitch).
  if (std::abs(x - mx_) > std::abs(my_ - y))
    Turn(float(x - mx_));
  else
    Pitch(float(my_ - y));
  mx_ = x;
  my_ = y;
}

void FlightControl::Turn(float degrees) {
  if (keepHorizonLevel_)
    TurnAboutWorldUp(camera_, degrees);
  else
    camera_.Turn(degrees);
}

void FlightControl::Pitch(float degrees) {
  if (keepHorizonLevel_)
    PitchWithinLimit(camera_, degrees, cLevelPitchLimitDegrees);
  else
    camera_.Pitch(degrees);
}

void FlightControl::SetSpeedMultiplier(double multiplier) {
  if (!std::isfinite(multiplier) || multiplier < cMinSpeedMultiplier ||
      multiplier > cMaxSpeedMultiplier)
    throw std::invalid_argument("FlightControl::SetSpeedMultiplier: " + std::to_string(multiplier) +
                                " is outside 0.1 to 100");
  speedMultiplier_ = multiplier;
}

void FlightControl::StepSpeed(int steps) {
  speedMultiplier_ =
      StepOnLadder(speedMultiplier_, steps, cSpeedStep, cMinSpeedMultiplier, cMaxSpeedMultiplier);
}

double FlightControl::FlightSpeed() const {
  return cFlySpeed * speedMultiplier_ * (shiftHeld_ ? cShiftFactor : 1);
}

void FlightControl::SetKeepHorizonLevel(bool value) {
  keepHorizonLevel_ = value;
  if (value) RemoveRoll(camera_);
}

void FlightControl::LevelView() { nesoria::LevelView(camera_); }

}  // namespace nesoria
