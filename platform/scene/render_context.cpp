// What a scene object learns of the frame being drawn: camera, viewport, matrices, view cone.
#include "platform/scene/render_context.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/base/assertion.h"
#include "platform/scene/camera.h"

namespace nesoria {

RenderContextInfo MakeRenderContextInfo(const Camera& camera, int viewPortWidth,
                                        int viewPortHeight) {
  RenderContextInfo rci;
  rci.projectionMatrix = camera.ProjectionMatrix(viewPortWidth, viewPortHeight);  // checks size
  rci.viewMatrix = camera.ViewMatrix();
  rci.viewPortWidth = viewPortWidth;
  rci.viewPortHeight = viewPortHeight;
  rci.cameraPosition = Point(camera.AbsolutePosition());
  rci.cameraDirection = camera.AbsoluteDirection();
  // The up vector the view matrix really uses: perpendicular to the direction.
  const Vector3f right = Normalize(Cross(rci.cameraDirection, camera.AbsoluteUp()));
  rci.cameraUp = Cross(right, rci.cameraDirection);

  const float tanX = camera.HorizontalFovTangent();
  const float tanY = tanX * float(viewPortHeight) / float(viewPortWidth);
  rci.rcci.origin = XYZ(rci.cameraPosition);
  rci.rcci.clippingDirection = rci.cameraDirection;
  rci.rcci.viewPortRadius = std::sqrt(tanX * tanX + tanY * tanY);
  rci.rcci.nearClippingDistance = camera.NearPlane();
  rci.rcci.farClippingDistance = camera.DepthOfView();
  return rci;
}

bool IsVolumeClipped(const Vector3f& centre, float radius, const RenderContextClippingInfo& clip) {
  NESORIA_ASSERT_MSG(radius >= 0, "IsVolumeClipped: negative radius");
  // Double precision, and a tolerance that grows with the distance, keep the answer on the
  // safe side when the sphere only grazes a boundary.
  const double vx = double(centre.x) - clip.origin.x, vy = double(centre.y) - clip.origin.y,
               vz = double(centre.z) - clip.origin.z;
  const Vector3f& a = clip.clippingDirection;
  const double distance = std::sqrt(vx * vx + vy * vy + vz * vz);
  const double r = radius + 1e-5 * (distance + radius) + 1e-6;

  const double along = vx * a.x + vy * a.y + vz * a.z;  // depth of the centre along the axis
  if (along + r < clip.nearClippingDistance) return true;
  if (along - r > clip.farClippingDistance) return true;

  // Distance from the centre to the axis.
  const double px = vx - along * a.x, py = vy - along * a.y, pz = vz - along * a.z;
  const double across = std::sqrt(px * px + py * py + pz * pz);
  const double t = clip.viewPortRadius;
  if (across * t + along < 0) {
    // The nearest point of the cone is its apex.
    return distance > r;
  }
  // Distance to the cone's surface is (across - along * t) / sqrt(1 + t^2).
  return across - along * t > r * std::sqrt(1 + t * t);
}

}  // namespace nesoria
