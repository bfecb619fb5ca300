// What a scene object learns about the frame being drawn: the camera in world coordinates, the
// viewport, the matrices, and a cone around the view for cheap visibility tests of bounding
// spheres (IsVolumeClipped). Computed from a camera without any OpenGL context.
#pragma once

#include "platform/math/matrix.h"
#include "platform/math/vector_types.h"

namespace nesoria {

class Camera;

// The view as a cone: apex at `origin`, axis `clippingDirection` (unit length), opening
// `viewPortRadius` = tangent of half the diagonal field of view (the view-port's radius at
// unit distance), cut by the near and far distances along the axis. All in world units.
struct RenderContextClippingInfo {
  Vector3f origin;
  Vector3f clippingDirection{0, 0, 1};
  float viewPortRadius = 1;
  float nearClippingDistance = 0;
  float farClippingDistance = 1;
};

struct RenderContextInfo {
  Vector4f cameraPosition{0, 0, 0, 1};  // world coordinates, w = 1
  Vector3f cameraDirection{0, 0, 1};    // world, unit length
  Vector3f cameraUp{0, 1, 0};           // world, unit length
  RenderContextClippingInfo rcci;
  int viewPortWidth = 0;
  int viewPortHeight = 0;
  Matrix4f viewMatrix;        // world to eye
  Matrix4f projectionMatrix;  // eye to clip
};

// Describes the frame `camera` sees in a viewport of the given size (positive;
// std::invalid_argument otherwise).
RenderContextInfo MakeRenderContextInfo(const Camera& camera, int viewPortWidth,
                                        int viewPortHeight);

// True only when the sphere (`centre`, `radius` >= 0, world units) is certainly invisible:
// wholly nearer than the near distance (so also wholly behind the origin), wholly beyond the
// far distance, or wholly outside the view cone. A sphere of which any part may be seen gives
// false; so may some invisible spheres near the frustum's corners, where the cone is wider.
bool IsVolumeClipped(const Vector3f& centre, float radius, const RenderContextClippingInfo& clip);

}  // namespace nesoria
