// Recording the camera's flight: a key for every frame flown (time, position, orientation),
// kept as a FlightPath (archipelago/flight_path.h) that is saved as a flight file. Also the
// one conversion between the program's camera and a flight's pose: positions in the scaled
// frame become world units, and the camera's direction and up become the orientation of a
// camera looking along its -Z with +Y up.
#pragma once

#include <optional>
#include <string>

#include "archipelago/flight_path.h"

namespace nesoria {

class Camera;

// The camera's pose: its position (frame units times `frameScale`) and orientation.
CameraPose PoseOfCamera(const Camera& camera, double frameScale);
// Puts the camera at `pose`: the reverse of PoseOfCamera.
void SetCameraPose(Camera& camera, const CameraPose& pose, double frameScale);

class FlightRecorder {
public:
  bool Recording() const { return recording_; }
  // Starts a new recording of the world `place` (a place code, or empty) seen with this
  // field of view and aspect ratio. Its times count from the first key.
  void Start(const std::string& place, double horizontalFieldOfView, double aspectRatio);
  // Adds the camera's pose at `seconds` (any clock); a key no later than the last one is
  // dropped, so the times always increase. Does nothing when not recording.
  void AddKey(double seconds, const Camera& camera, double frameScale);
  // Ends the recording and returns it (keys from time 0), or std::nullopt when it has fewer
  // than the two keys a flight needs.
  std::optional<FlightPath> Stop();

private:
  bool recording_ = false;
  double firstKey_ = 0;
  FlightPath path_;
};

}  // namespace nesoria
