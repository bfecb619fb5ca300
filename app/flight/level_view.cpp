// Keeping the horizon level: turns and pitches in the frame of the world's up.
#include "app/flight/level_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/scene/camera.h"

namespace nesoria {

namespace {

constexpr Vector3f cWorldUp{0, 1, 0};
constexpr double cDegrees = 180 / std::numbers::pi;

// The horizontal way the camera faces, unit length. Looking straight up or down the direction
// has no horizontal part; the top of the screen (or its bottom, looking up) says where ahead is.
Vector3f Ahead(const Camera& camera) {
  const Vector3f d = camera.Direction();
  Vector3f h{d.x, 0, d.z};
  if (Length(h) < 1e-4f) {
    const Vector3f u = camera.Up();
    h = d.y < 0 ? Vector3f{u.x, 0, u.z} : Vector3f{-u.x, 0, -u.z};
  }
  if (Length(h) < 1e-6f) return {0, 0, 1};
  return Normalize(h);
}

// Sets an orientation given by a heading (horizontal unit vector) and a pitch.
void Orient(Camera& camera, Vector3f ahead, float pitchDegrees) {
  const float a = float(pitchDegrees / cDegrees);
  const Vector3f d = ahead * std::cos(a) + cWorldUp * std::sin(a);
  const Vector3f u = cWorldUp * std::cos(a) - ahead * std::sin(a);
  // Both are unit length and at right angles: setting the direction last keeps it exact.
  camera.SetUp(Normalize(u));
  camera.SetDirection(Normalize(d));
}

// v turned by `radians` about the world's up axis (right-handed).
Vector3f AboutUp(Vector3f v, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

}  // namespace

float PitchDegrees(const Camera& camera) {
  return float(std::asin(std::clamp(double(camera.Direction().y), -1.0, 1.0)) * cDegrees);
}

float HeadingDegrees(const Camera& camera) {
  const Vector3f a = Ahead(camera);
  double h = std::atan2(-double(a.x), double(a.z)) * cDegrees;
  if (h < 0) h += 360;
  if (h >= 360) h -= 360;
  return float(h);
}

void SetHeadingAndPitch(Camera& camera, float headingDegrees, float pitchDegrees) {
  // Heading 0 looks along +Z, 90 along -X.
  const double h = headingDegrees / cDegrees;
  Orient(camera, {float(-std::sin(h)), 0, float(std::cos(h))}, pitchDegrees);
}

void LevelView(Camera& camera) { Orient(camera, Ahead(camera), 0); }

void RemoveRoll(Camera& camera) {
  const float pitch =
      std::clamp(PitchDegrees(camera), -cLevelPitchLimitDegrees, cLevelPitchLimitDegrees);
  Orient(camera, Ahead(camera), pitch);
}

void TurnAboutWorldUp(Camera& camera, float degrees) {
  // Turning right carries the direction towards Direction x Up, which for a level camera is
  // a negative turn about +Y.
  const float a = -float(degrees / cDegrees);
  const Vector3f d = Normalize(AboutUp(camera.Direction(), a));
  const Vector3f u = Normalize(AboutUp(camera.Up(), a));
  camera.SetUp(u);
  camera.SetDirection(d);
}

void PitchWithinLimit(Camera& camera, float degrees, float limitDegrees) {
  const float target = std::clamp(PitchDegrees(camera) + degrees, -limitDegrees, limitDegrees);
  Orient(camera, Ahead(camera), target);
}

}  // namespace nesoria
