// The flight recorder: a key per frame flown, and the camera's pose in a flight's terms.
#include "app/film/flight_recorder.h"

#include "platform/scene/camera.h"

namespace nesoria {

namespace {

Vector3d Double(Vector3f v) { return {v.x, v.y, v.z}; }
Vector3f Single(Vector3d v) { return {float(v.x), float(v.y), float(v.z)}; }

}  // namespace

CameraPose PoseOfCamera(const Camera& camera, double frameScale) {
  const Vector3d direction = Double(camera.Direction());
  const Vector3d up = Double(camera.Up());
  // A glTF camera's +X is the right of the screen, Direction x Up; its +Z points backwards.
  return {camera.FramePosition() * frameScale, FromAxes(Cross(direction, up), up)};
}

void SetCameraPose(Camera& camera, const CameraPose& pose, double frameScale) {
  const Vector3d p = pose.position;
  camera.SetFramePosition({p.x / frameScale, p.y / frameScale, p.z / frameScale});
  camera.SetUp(Single(Rotate(pose.orientation, {0, 1, 0})));
  camera.SetDirection(Single(Rotate(pose.orientation, {0, 0, -1})));
}

void FlightRecorder::Start(const std::string& place, double horizontalFieldOfView,
                           double aspectRatio) {
  path_ = FlightPath{};
  path_.place = place;
  path_.horizontalFieldOfView = horizontalFieldOfView;
  path_.aspectRatio = aspectRatio;
  recording_ = true;
}

void FlightRecorder::AddKey(double seconds, const Camera& camera, double frameScale) {
  if (!recording_) return;
  if (path_.keys.empty()) firstKey_ = seconds;
  const double t = seconds - firstKey_;
  // Written with ! so that a NaN time is dropped here as well. Keys at 5.0, 5.5 and 5.5 s leave
  // the times 0 and 0.5.
  if (!path_.keys.empty() && !(t > path_.keys.back().time)) return;
  const CameraPose pose = PoseOfCamera(camera, frameScale);
  path_.keys.push_back({t, pose.position, pose.orientation});
}

std::optional<FlightPath> FlightRecorder::Stop() {
  recording_ = false;
  // Too short a path stays here until the next Start replaces it.
  if (path_.keys.size() < 2) return std::nullopt;
  return std::move(path_);
}

}  // namespace nesoria
