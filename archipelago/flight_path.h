// A recorded flight: the camera's position and orientation at moments in time, read from and
// written to a small JSON file, and sampled at any time in between, smoothly. The program
// records and replays these files and films them; the tile tool puts them into a glb as an
// animated camera.
//
// The file (UTF-8 JSON):
//   {
//     "format": "nesoria-flight", "version": 1,
//     "place": "...",                  the place code at the start (optional; the world flown)
//     "horizontalFieldOfView": 60,     degrees
//     "aspectRatio": 1.333,            width / height of the view recorded
//     "keys": [ {"t": 0, "position": [x, y, z], "orientation": [x, y, z, w]}, ... ]
//   }
// Times are seconds, strictly increasing. Positions are world units in the program's world
// (Y up, north +Z, east -X, as the exported meshes). Orientations are unit quaternions that
// turn a camera looking along its -Z with +Y up (glTF's camera) into the recorded view.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/math/path_math.h"

namespace nesoria {

// A flight file that cannot be read; the message names the file and what is wrong.
class FlightPathError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct FlightKey {
  double time = 0;  // seconds
  Vector3d position;
  Quaternion orientation;
  bool operator==(const FlightKey&) const = default;
};

struct CameraPose {
  Vector3d position;
  Quaternion orientation;
};

inline constexpr const char* cFlightFormat = "nesoria-flight";
inline constexpr int cFlightVersion = 1;

struct FlightPath {
  std::string place;  // empty when the file names none
  double horizontalFieldOfView = 60;
  double aspectRatio = 4.0 / 3.0;
  std::vector<FlightKey> keys;

  // Seconds from the first key to the last; 0 with fewer than two keys.
  double Duration() const { return keys.size() < 2 ? 0 : keys.back().time - keys.front().time; }
  bool operator==(const FlightPath&) const = default;
};

// Parses a flight file's text. Throws FlightPathError "<name>: <what is wrong>" for text that
// is not JSON, another format or version, a missing or mistyped field, a number that is not
// finite, an orientation of length zero, fewer than two keys, or times that do not increase.
// Orientations are normalised.
FlightPath ParseFlightPath(const std::string& text, const std::string& name);
// Reads and parses a flight file (FlightPathError also when it cannot be read).
FlightPath ReadFlightPath(const std::filesystem::path& path);
// The file's text; ParseFlightPath gives back exactly the same path.
std::string FlightPathJson(const FlightPath& path);
// Writes the file atomically (FileWriteError naming it on failure).
void WriteFlightPath(const std::filesystem::path& file, const FlightPath& path);

// The pose at `seconds` from the first key's time: the position on the centripetal
// Catmull-Rom curve through the keys' positions, the orientation by slerp between the two
// keys around that time, both paced by the keys' own times. Exactly a key's pose at its time;
// times before the first key or after the last give the first or last pose. Requires at least
// one key (AssertionFailure).
CameraPose SampleFlightPath(const FlightPath& path, double seconds);

}  // namespace nesoria
