// One frame of the flight and its controls, kept apart from the window so that it runs with a
// fake clock, fake keys and a fake terrain in tests. A frame takes its time step from the
// wrapping millisecond tick, lets the landscape grow at most every 250 ms, applies the keys
// (polled once per frame) and keeps the camera a fixed height above the higher of the terrain
// and the sea. Dragging with the left mouse button turns or pitches the camera.
//
// Two settings, both neutral by default: a speed multiplier for flying forward and back (the
// mouse wheel steps it), and "Keep the horizon level", under which turns go about the world's
// up axis and the pitch stays within +-89 degrees.
//
// Positions are in the frame of the scaling dummy cube that holds the camera and the terrain
// renderer (one frame unit is 7 world units). The flight stops at the world's edge,
// cWorldEdge on either ground axis, and tells the reachedEdge hook once each time it gets
// there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/keys/keyboard.h"

namespace nesoria {

class Camera;
class TerrainRenderer;

// Mouse buttons and modifier keys held during a mouse event.
enum ShiftStateFlag : uint32_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
};
using ShiftState = uint32_t;

// What a frame needs from the rest of the program; every hook may be replaced in tests.
struct FlightHooks {
  std::function<uint32_t()> tickCount;            // wrapping millisecond tick
  std::function<bool(VirtualKeyCode)> isKeyDown;  // the key poll
  std::function<void()> updateLandscape;          // may generate one land tile (slow)
  std::function<float()> seaLevel;                // property units
  std::function<void()> terminate;                // Escape: end the program
  std::function<void()> reachedEdge;              // the flight has just met the world's edge
};

// The flight speed multiplier: its range and the factor of one wheel step.
inline constexpr double cMinSpeedMultiplier = 0.1;
inline constexpr double cMaxSpeedMultiplier = 100.0;
inline constexpr double cSpeedStep = 1.25;

class FlightControl {
public:
  // The camera and the renderer must outlive the control. Hooks left empty do nothing
  // (tickCount: GetTickCount; isKeyDown: IsKeyDown; seaLevel: 0).
  FlightControl(Camera& camera, TerrainRenderer& renderer, FlightHooks hooks);

  // Starts timing: the next frame's time step and the 250 ms rule count from now.
  void Start();
  // One frame's flight: time step, position text, landscape update, keys and height.
  void Frame();
  // Keys and camera height for a frame of `deltaTime` seconds.
  void ProcessKeyboard(double deltaTime);
  // Puts the camera at its height above the ground under it, and the position text with it,
  // without a frame's keys: after land was made where the camera is, so that the first view
  // of it is not from the camera's old height (below the island, at start).
  void SettleHeight();
  // Mouse events of the 3D view, in view pixels.
  void MouseDown(int32_t x, int32_t y);
  void MouseMove(ShiftState shift, int32_t x, int32_t y);

  // Camera height above ground or sea, frame units; never below 1.0 after a frame.
  float CamHeight() const { return camHeight_; }
  void SetCamHeight(float h) { camHeight_ = h; }
  // The camera position as the last frame found it, before its controls.
  const std::string& PositionText() const { return positionText_; }
  uint32_t LastUpdate() const { return lastUpdate_; }

  // Multiplies the speed of flying forward and back (turns and climbs keep theirs); 1 by
  // default. Values outside [cMinSpeedMultiplier, cMaxSpeedMultiplier], or not finite, throw
  // std::invalid_argument.
  double SpeedMultiplier() const { return speedMultiplier_; }
  void SetSpeedMultiplier(double multiplier);
  // Moves the multiplier `steps` wheel steps up (positive) or down: each step goes to the next
  // power of cSpeedStep, so going up and down the same number of steps comes back to where it
  // started; the range's ends are reached exactly and not passed.
  void StepSpeed(int steps);
  // Frame units per second that the up arrow flies now: the multiplier's speed, five times
  // that while the last frame saw Shift held.
  double FlightSpeed() const;

  // "Keep the horizon level": off by default. Switching it on takes the roll out of the view
  // and limits the pitch to +-89 degrees; from then on turns go about the world's up axis.
  bool KeepHorizonLevel() const { return keepHorizonLevel_; }
  void SetKeepHorizonLevel(bool value);
  // Pitch and roll to zero, heading kept.
  void LevelView();

private:
  uint32_t Now() const;
  void KeepAboveGround();
  // Brings the camera back to the world's edge when a move took it beyond.
  void KeepWithinWorld();
  bool KeyDown(VirtualKeyCode vk) const;
  void Turn(float degrees);
  void Pitch(float degrees);

  Camera& camera_;
  TerrainRenderer& renderer_;
  FlightHooks hooks_;
  int32_t mx_ = 0;
  int32_t my_ = 0;
  float camHeight_ = 6.0f;
  uint32_t start_ = 0;
  uint32_t lastUpdate_ = 0;
  std::string positionText_;
  bool atEdge_ = false;
  double speedMultiplier_ = 1.0;
  bool shiftHeld_ = false;
  bool keepHorizonLevel_ = false;
};

}  // namespace nesoria
