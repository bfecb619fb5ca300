// Rings of land tiles, the one way they are made: first at start-up (the landscape initialised
// at the start), then for as long as moves, places or new settings are asked for (the
// landscape relocated there, or everything discarded and relocated at the camera). Requests
// come from any handler and are carried out when the next frame begins. The waiting message
// stays up for the start and for moves; new settings keep the view. A close or Escape ends a
// ring after the tile in hand and terminates the window; a new request ends the ring and is
// carried out next.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "app/keys/keyboard.h"
#include "archipelago/place_code.h"

namespace nesoria {

class Camera;
class FlightControl;
class NesoriaLandscape;
class SettingsApplier;
class SettingsModel;
class WindowHost;

// (x, z) in frame units brought within the world's edge (cWorldEdge); they must be finite
// (AssertionFailure).
std::pair<double, double> WithinWorldEdge(double frameX, double frameZ);

class RingMaker {
public:
  // What a ring changes and asks; all must outlive the maker. `isKeyDown` empty: the key poll.
  // `setRendering` starts or stops the frame loop and the 3D view.
  struct Links {
    Camera& camera;
    FlightControl& flight;
    SettingsModel& settings;
    SettingsApplier& apply;
    WindowHost& host;
    std::function<bool(VirtualKeyCode)> isKeyDown;
    std::function<void(bool)> setRendering;
  };
  explicit RingMaker(Links links) : p_(std::move(links)) {}

  // The landscape rings are made of (set once it exists).
  void SetLandscape(NesoriaLandscape* landscape) { landscape_ = landscape; }

  // A move to (x, z), within the world's edge: the land tiles still in reach stay.
  void RequestMove(std::pair<double, double> to) { moveRequested_ = to; }
  // A place, taken whole when the next ring begins: its settings, a move there and its view.
  void RequestPlace(const Place& place) { placeRequested_ = place; }
  // New settings of what land tiles are made from: everything made again.
  void RequestRegeneration() { regenerationRequested_ = true; }

  // A ring is being made.
  bool Making() const { return making_; }
  // A ring is asked for and not begun yet.
  bool Requested() const {
    return regenerationRequested_ || moveRequested_.has_value() || placeRequested_.has_value();
  }

  // Makes the rings: with `startUp`, the first one there (rendering off meanwhile), then the
  // requests until none is left. Ends with rendering on and the flight started, or, when the
  // user asked to quit, with the window terminated.
  void Make(std::optional<std::pair<double, double>> startUp);

private:
  // The camera's height, heading and pitch at the place of the move asked for.
  struct Pose {
    float height = 0, heading = 0, pitch = 0;
  };

  // Whether the user has asked to quit (close button, or Escape polled now); once seen, it
  // stays seen. Used while a ring is made, when no frame polls the keys.
  bool QuitAsked();

  Links p_;
  NesoriaLandscape* landscape_ = nullptr;
  bool making_ = false;
  bool quitAsked_ = false;
  bool regenerationRequested_ = false;
  std::optional<std::pair<double, double>> moveRequested_;
  std::optional<Place> placeRequested_;
  std::optional<Pose> poseRequested_;
};

}  // namespace nesoria
