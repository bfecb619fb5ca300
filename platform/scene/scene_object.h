// The scene frame: a SceneObject has a position, an orientation (direction and up) and a scale
// in its parent's frame, caches its local and absolute matrices, and is drawn by the scene
// renderer each frame through BuildList with its own material applied around the call.
//
// Local axes: X = Up x Direction, Y = Up, Z = Direction. So an object with direction (0, 1, 0)
// and up (0, 0, 1) maps its local (x, y, z) to parent (-x, z, y).
//
// Parents and children do not own each other: whoever created an object owns it (usually a
// std::unique_ptr). A child unlinks itself from its parent when destroyed; a dying parent
// leaves its children without a parent (their frames then become absolute).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/component.h"
#include "platform/gl/material.h"
#include "platform/math/matrix.h"
#include "platform/math/vector_types.h"

namespace nesoria {

struct RenderContextInfo;

class SceneObject : public Component {
public:
  // Creates an object at the origin, direction (0, 0, 1), up (0, 1, 0), scale (1, 1, 1),
  // as a child of `parent` (may be null).
  explicit SceneObject(SceneObject* parent = nullptr);
  ~SceneObject() override;

  SceneObject* Parent() const { return parent_; }
  // Moves the object under `parent` (null detaches it), keeping its local frame. Throws
  // std::invalid_argument when `parent` is the object itself or one of its descendants.
  void SetParent(SceneObject* parent);
  // Children in the order they were attached.
  const std::vector<SceneObject*>& Children() const { return children_; }

  // Position in the parent's frame. Non-finite components throw std::invalid_argument.
  Vector3f Position() const { return position_; }
  void SetPosition(Vector3f position);

  // Direction and up are stored normalised and kept perpendicular: the vector set last wins
  // and the other is turned, within the plane of the two, to stand at a right angle to it.
  // When the two would be parallel, the other is turned by the same quarter turn that carried
  // the old vector to the new one (pointing the direction straight up makes the up vector the
  // old backward direction). A zero or non-finite vector throws std::invalid_argument.
  Vector3f Direction() const { return direction_; }
  void SetDirection(Vector3f direction);
  Vector3f Up() const { return up_; }
  void SetUp(Vector3f up);

  // Per-axis scale of the local frame. Zero or non-finite factors throw std::invalid_argument
  // (the frame must stay invertible); negative factors mirror.
  Vector3f Scale() const { return scale_; }
  void SetScale(Vector3f scale);

  // Local-to-parent matrix: translation * rotation (columns X, Y, Z above) * scale.
  const Matrix4f& LocalMatrix() const;
  // Local-to-world matrix (the parents' matrices applied after the local one), and its
  // inverse. Both are cached and recomputed when this object or an ancestor has changed.
  const Matrix4f& AbsoluteMatrix() const;
  const Matrix4f& InvAbsoluteMatrix() const;

  // The object's origin, direction and up in world coordinates (direction and up normalised;
  // they are not perpendicular if an ancestor scales its axes unequally).
  Vector3f AbsolutePosition() const;
  Vector3f AbsoluteDirection() const;
  Vector3f AbsoluteUp() const;

  // Points between world and local coordinates (the local frame includes this object's scale).
  // For directions or homogeneous vectors use TransformDirection / Transform with the matrices.
  Vector3f AbsoluteToLocal(Vector3f p) const;
  Vector3f LocalToAbsolute(Vector3f p) const;

  // Draws the object directly, each frame, with the modelview matrix set to its local frame
  // and its own material applied. The base draws nothing.
  virtual void BuildList(RenderContextInfo& rci);
  // Releases the object's OpenGL resources (the context is current); they are made again
  // when next needed. The base releases its own material's texture.
  virtual void DestroyHandle();

  // The material applied around BuildList.
  nesoria::Material& OwnMaterial() { return material_; }
  const nesoria::Material& OwnMaterial() const { return material_; }

  // Asks for a redraw. The scene draws every frame anyway, so this only counts the requests.
  void StructureChanged() { ++structureChanges_; }
  uint64_t StructureChangedCount() const { return structureChanges_; }

protected:
  // Sets direction and up without the checks of the setters, for subclasses that rotate the
  // frame themselves; both must be unit length and perpendicular.
  void SetOrientation(Vector3f direction, Vector3f up);
  // Marks the matrices of this object and its descendants as out of date.
  void TransformationChanged();

private:
  void InvalidateAbsolute();

  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Vector3f position_{0, 0, 0};
  Vector3f direction_{0, 0, 1};
  Vector3f up_{0, 1, 0};
  Vector3f scale_{1, 1, 1};
  nesoria::Material material_;
  uint64_t structureChanges_ = 0;

  mutable Matrix4f local_;
  mutable Matrix4f absolute_;
  mutable Matrix4f invAbsolute_;
  mutable bool localValid_ = false;
  mutable bool absoluteValid_ = false;
  mutable bool invAbsoluteValid_ = false;
};

}  // namespace nesoria
