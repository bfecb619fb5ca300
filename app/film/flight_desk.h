// Flights in the window: R starts and stops a recording, saved under a fresh name in
// <data>/nesoria/flights/ (a notice gives the path); --record FILE records the whole run into
// FILE; --replay FILE flies a recorded flight back, paced by the clock, and leaves the camera
// to the keys once it is over. Called once for every frame flown, before it is painted.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/film/flight_recorder.h"

namespace nesoria {

class World;

class FlightDesk {
public:
  using Clock = std::chrono::steady_clock;
  // `notify` shows a notice (`failed`: also on standard error); `placeCode` gives the code of
  // the place on show, `aspect` the view's width over its height. `world` must outlive the
  // desk.
  FlightDesk(World& world, std::function<void(const std::string&, bool failed)> notify,
             std::function<std::string()> placeCode, std::function<double()> aspect);

  // Flies `path` back from the next frame on.
  void Replay(FlightPath path);
  bool Replaying() const { return replay_.has_value(); }
  // Records the whole run into `file`, from the next frame on; SaveRun writes it.
  void RecordRunInto(std::filesystem::path file);
  // Writes the run's recording (FileWriteError, or std::runtime_error for a run too short).
  void SaveRun();

  // R: starts a recording, or stops it and saves it under <data>/nesoria/flights/.
  void ToggleRecording();
  bool Recording() const { return recorder_.Recording(); }

  // A frame has been flown: the replay places the camera, the recording takes a key.
  void FrameFlown(Clock::time_point now = Clock::now());

private:
  void StartRecording();

  World& world_;
  std::function<void(const std::string&, bool)> notify_;
  std::function<std::string()> placeCode_;
  std::function<double()> aspect_;
  FlightRecorder recorder_;
  std::optional<std::filesystem::path> runFile_;
  std::optional<FlightPath> replay_;
  std::optional<Clock::time_point> replayStart_;
};

}  // namespace nesoria
