// The camera: a scene object whose direction is the view direction and whose up vector is the
// top of the screen, with the small verbs flight needs (Move, Turn, Pitch) and the view and
// projection matrices the scene renderer loads. Eye space is in world units: the parents'
// scale moves the camera but does not shrink or stretch what it sees.
//
// Far from the start a float cannot hold the camera's place finely enough, so the camera's
// place is kept in two parts: a render origin in whole cells of the parent frame (double),
// and Position(), the float offset from it that the scene and OpenGL see. The origin is zero
// within the first cell, so there every float is what it would be without one.
#pragma once

#include "platform/math/matrix.h"
#include "platform/math/path_math.h"
#include "platform/scene/scene_object.h"

namespace nesoria {

// The horizontal field of view, in degrees, that a focal length gives, and back (both
// positive; a field of view below 180 degrees).
float FieldOfViewOfFocalLength(float focalLength);
float FocalLengthOfFieldOfView(float degrees);

class Camera : public SceneObject {
public:
  explicit Camera(SceneObject* parent = nullptr) : SceneObject(parent) {}

  // Distance of the far clipping plane, world units; default 100.
  float DepthOfView() const { return depthOfView_; }
  // Focal length in the 35 mm film sense: the horizontal field of view is
  // 2 * atan(28.8675 / FocalLength), so 50 (the default) gives 60 degrees.
  float FocalLength() const { return focalLength_; }
  // Distance of the near clipping plane, world units; default 1.
  float NearPlane() const { return nearPlane_; }
  // Each setter throws std::invalid_argument for a value that is not positive and finite.
  void SetDepthOfView(float distance);
  void SetFocalLength(float focalLength);
  void SetNearPlane(float distance);

  // The render origin's grid, parent-frame units on X and Z (Y stays 0): the origin is a
  // multiple of cOriginCell and moves once the camera is farther than cOriginReach from it
  // on either axis, so the offset stays within cOriginReach (plus a frame's step).
  static constexpr double cOriginCell = 4096;
  static constexpr double cOriginReach = 3072;
  // The render origin: whole cells of the parent frame; (0, 0, 0) by default.
  Vector3d Origin() const { return origin_; }
  // The camera's place in the parent frame, exact to a float's step at the offset:
  // Origin() + Position().
  Vector3d FramePosition() const;
  // Puts the camera at `p` (finite, std::invalid_argument otherwise): the origin follows
  // first when p lies beyond its reach.
  void SetFramePosition(Vector3d p);
  // Moves the origin to the cell nearest the camera when the camera is beyond its reach,
  // keeping FramePosition() exactly; true when it moved.
  bool RecentreOrigin();

  // Moves the camera `distance` parent-frame units along its direction (positive = forward).
  void Move(float distance);
  // Turns the direction about the up vector; positive turns to the right on screen, towards
  // Direction x Up.
  void Turn(float degrees);
  // Turns direction and up about the lateral axis; positive looks up.
  void Pitch(float degrees);

  // Tangent of half the horizontal field of view.
  float HorizontalFovTangent() const;
  // World-to-eye matrix: from the absolute position along the absolute direction with the
  // absolute up, without the parents' scale.
  Matrix4f ViewMatrix() const;
  // Perspective projection for a viewport of the given size in pixels (both positive,
  // std::invalid_argument otherwise): the horizontal field of view above, near plane
  // NearPlane(), far plane DepthOfView(), which must lie beyond the near plane.
  Matrix4f ProjectionMatrix(int viewportWidth, int viewportHeight) const;

private:
  Vector3d origin_;
  float depthOfView_ = 100;
  float focalLength_ = 50;
  float nearPlane_ = 1;
};

}  // namespace nesoria
