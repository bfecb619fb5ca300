// The camera: a scene object with the flight verbs, its view and projection matrices.
#include "platform/scene/camera.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/base/assertion.h"

namespace nesoria {

namespace {

// Half the width of 35 mm film, scaled so that a 50 mm lens sees exactly 60 degrees across:
// 50 * tan(30 degrees).
constexpr double cHalfFilmWidth = 28.867513459481287;

void CheckPositive(float value, const char* what) {
  // The negated test also rejects NaN, which fails every comparison.
  if (!(value > 0) || !std::isfinite(value))
    throw std::invalid_argument(std::string(what) + ": must be positive and finite, got " +
                                std::to_string(value));
}

float Radians(float degrees) { return degrees * float(std::numbers::pi / 180); }

}  // namespace

float FieldOfViewOfFocalLength(float focalLength) {
  return float(2 * std::atan(cHalfFilmWidth / focalLength) * 180 / std::numbers::pi);
}

float FocalLengthOfFieldOfView(float degrees) {
  // Dividing by 360 halves the angle and converts it to radians in one step: 60 degrees gives
  // tan(30 degrees) and so a focal length of 50.
  return float(cHalfFilmWidth / std::tan(degrees * std::numbers::pi / 360));
}

void Camera::SetDepthOfView(float distance) {
  CheckPositive(distance, "Camera::SetDepthOfView");
  depthOfView_ = distance;
}

void Camera::SetFocalLength(float focalLength) {
  CheckPositive(focalLength, "Camera::SetFocalLength");
  focalLength_ = focalLength;
}

void Camera::SetNearPlane(float distance) {
  CheckPositive(distance, "Camera::SetNearPlane");
  nearPlane_ = distance;
}

namespace {

// The origin for a place: whole cells, the nearest on each ground axis.
double OriginFor(double v) { return std::nearbyint(v / Camera::cOriginCell) * Camera::cOriginCell; }

}  // namespace

Vector3d Camera::FramePosition() const {
  const Vector3f p = Position();
  return {origin_.x + double(p.x), origin_.y + double(p.y), origin_.z + double(p.z)};
}

void Camera::SetFramePosition(Vector3d p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
    throw std::invalid_argument("Camera::SetFramePosition: not finite");
  // Height never moves the origin. With the origin at 0, x = 5000 is beyond 3072, so the origin
  // goes to 4096 and the offset becomes 904.
  if (std::fabs(p.x - origin_.x) > cOriginReach || std::fabs(p.z - origin_.z) > cOriginReach)
    origin_ = {OriginFor(p.x), 0, OriginFor(p.z)};
  // Subtracted in double before narrowing, so the float has to hold only the small offset.
  SetPosition({float(p.x - origin_.x), float(p.y - origin_.y), float(p.z - origin_.z)});
}

bool Camera::RecentreOrigin() {
  const Vector3f p = Position();
  // Rounding alone would change cells at 2048. Waiting until 3072 keeps a camera hovering near the
  // middle of a cell from switching back and forth: at 3100 the origin moves to 4096, leaving
  // -996, and returns only once the place drops below 1024.
  if (!(std::fabs(p.x) > cOriginReach) && !(std::fabs(p.z) > cOriginReach)) return false;
  const Vector3d at = FramePosition();
  const Vector3d next{OriginFor(at.x), 0, OriginFor(at.z)};
  // Whole cells off a float below twice the cell: the new offset is exact.
  SetPosition(
      {float(double(p.x) - (next.x - origin_.x)), p.y, float(double(p.z) - (next.z - origin_.z))});
  // Assigned last, because the new offset above is worked out from the old origin.
  origin_ = next;
  return true;
}

// Changes the offset only; the origin stays until RecentreOrigin or SetFramePosition moves it.
void Camera::Move(float distance) { SetPosition(Position() + Direction() * distance); }

void Camera::Turn(float degrees) {
  const float a = Radians(degrees);
  // Unit length because direction and up are perpendicular unit vectors. Looking along (0, 0, -1)
  // with up (0, 1, 0) gives (1, 0, 0), which a turn of 90 degrees makes the new direction.
  const Vector3f right = Cross(Direction(), Up());
  const Vector3f d = Direction() * std::cos(a) + right * std::sin(a);
  // Renormalising keeps rounding from piling up over thousands of small turns.
  SetOrientation(Normalize(d), Up());
}

void Camera::Pitch(float degrees) {
  const float a = Radians(degrees);
  const Vector3f d = Direction() * std::cos(a) + Up() * std::sin(a);
  const Vector3f u = Up() * std::cos(a) - Direction() * std::sin(a);
  const Vector3f dn = Normalize(d);
  // Taking out the part of up that lies along the new direction keeps the pair perpendicular;
  // SetOrientation stores both as given.
  SetOrientation(dn, Normalize(u - dn * Dot(u, dn)));
}

float Camera::HorizontalFovTangent() const { return float(cHalfFilmWidth / focalLength_); }

Matrix4f Camera::ViewMatrix() const {
  return LookAtMatrix(AbsolutePosition(), AbsoluteDirection(), AbsoluteUp());
}

Matrix4f Camera::ProjectionMatrix(int viewportWidth, int viewportHeight) const {
  if (viewportWidth <= 0 || viewportHeight <= 0)
    throw std::invalid_argument("Camera::ProjectionMatrix: viewport size must be positive, got " +
                                std::to_string(viewportWidth) + " x " +
                                std::to_string(viewportHeight));
  NESORIA_ASSERT_MSG(nearPlane_ < depthOfView_,
                     "Camera::ProjectionMatrix: NearPlane must be less than DepthOfView");
  // Half the width of the near plane, from which the height follows by the viewport's shape. At
  // 800 x 600 with the default lens and near plane, right is about 0.577 and top about 0.433.
  const float right = nearPlane_ * HorizontalFovTangent();
  const float top = right * float(viewportHeight) / float(viewportWidth);
  return FrustumMatrix(-right, right, -top, top, nearPlane_, depthOfView_);
}

}  // namespace nesoria
