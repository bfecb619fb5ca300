// The scene frame: a scene object's position, orientation, scale, matrices and children.
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace nesoria {

namespace {

bool IsFinite(Vector3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckFinite(Vector3f v, const char* what) {
  if (!IsFinite(v)) throw std::invalid_argument(std::string(what) + ": non-finite component");
}

void CheckDirectionVector(Vector3f v, const char* what) {
  CheckFinite(v, what);
  // A zero vector has no direction to normalise.
  if (Length(v) == 0) throw std::invalid_argument(std::string(what) + ": zero vector");
}

// Turns `other` to stand perpendicular to the unit vector `now`, which replaced `before`.
Vector3f PerpendicularTo(Vector3f now, Vector3f other, Vector3f before) {
  // Below this length the remainder is mostly rounding error, and normalising it would give an
  // arbitrary direction.
  constexpr float cMinLength = 1e-4f;
  Vector3f p = other - now * Dot(other, now);
  if (Length(p) > cMinLength) return Normalize(p);
  // `other` is parallel to the new vector: apply the quarter turn that took `before` to `now`.
  const float side = Dot(now, other) > 0 ? 1.0f : -1.0f;
  // Example: direction (0, 0, 1) and up (0, 1, 0), with the direction set to (0, 1, 0). Nothing is
  // left of up, side is 1, and up becomes (0, 0, -1), as if the object had tipped backwards.
  p = before * -side;
  p = p - now * Dot(p, now);
  if (Length(p) > cMinLength) return Normalize(p);
  // Only reachable when `before` was itself parallel to `other`; any perpendicular will do.
  const Vector3f axis = std::fabs(now.x) < 0.9f ? Vector3f{1, 0, 0} : Vector3f{0, 1, 0};
  return Normalize(Cross(now, axis));
}

}  // namespace

SceneObject::SceneObject(SceneObject* parent) { SetParent(parent); }

SceneObject::~SceneObject() {
  BeginDestroy();
  if (parent_) {
    auto& siblings = parent_->children_;
    // The result of the search is used unchecked: it relies on SetParent having listed this object
    // under its parent.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
  // Children are not deleted. They become roots and keep their local frame, so their cached
  // absolute matrices no longer hold.
  for (SceneObject* child : children_) {
    child->parent_ = nullptr;
    child->InvalidateAbsolute();
  }
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent == parent_) return;
  // A cycle would make AbsoluteMatrix recurse without end. The walk comes before any change, so a
  // refused parent leaves the tree as it was.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this)
      throw std::invalid_argument(
          "SceneObject::SetParent: the new parent is the object itself "
          "or one of its descendants");
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
  parent_ = parent;
  // The object goes last among its new siblings. Its local frame is kept, so its absolute place
  // changes with the parent.
  if (parent_) parent_->children_.push_back(this);
  InvalidateAbsolute();
}

void SceneObject::SetPosition(Vector3f position) {
  CheckFinite(position, "SceneObject::SetPosition");
  position_ = position;
  TransformationChanged();
}

void SceneObject::SetDirection(Vector3f direction) {
  CheckDirectionVector(direction, "SceneObject::SetDirection");
  const Vector3f d = Normalize(direction);
  // The requested direction wins and up gives way; SetUp does the reverse.
  SetOrientation(d, PerpendicularTo(d, up_, direction_));
}

void SceneObject::SetUp(Vector3f up) {
  CheckDirectionVector(up, "SceneObject::SetUp");
  const Vector3f u = Normalize(up);
  SetOrientation(PerpendicularTo(u, direction_, up_), u);
}

// Checks nothing: callers must pass unit vectors perpendicular to each other, or the axes in
// LocalMatrix become skewed.
void SceneObject::SetOrientation(Vector3f direction, Vector3f up) {
  direction_ = direction;
  up_ = up;
  TransformationChanged();
}

void SceneObject::SetScale(Vector3f scale) {
  CheckFinite(scale, "SceneObject::SetScale");
  if (scale.x == 0 || scale.y == 0 || scale.z == 0)
    throw std::invalid_argument("SceneObject::SetScale: a zero scale factor is not invertible");
  scale_ = scale;
  TransformationChanged();
}

const Matrix4f& SceneObject::LocalMatrix() const {
  if (!localValid_) {
    // The third axis is derived, not stored: up (0, 1, 0) and direction (0, 0, 1) give x = (1, 0,
    // 0).
    const Vector3f x = Cross(up_, direction_);
    local_ = Matrix4f::FromColumns(x * scale_.x, up_ * scale_.y, direction_ * scale_.z, position_);
    localValid_ = true;
  }
  return local_;
}

const Matrix4f& SceneObject::AbsoluteMatrix() const {
  if (!absoluteValid_) {
    // Asking the parent first refreshes every stale ancestor on the way up, which is what lets
    // InvalidateAbsolute stop early.
    absolute_ = parent_ ? parent_->AbsoluteMatrix() * LocalMatrix() : LocalMatrix();
    absoluteValid_ = true;
  }
  return absolute_;
}

const Matrix4f& SceneObject::InvAbsoluteMatrix() const {
  if (!invAbsoluteValid_) {
    invAbsolute_ = Inverse(AbsoluteMatrix());
    invAbsoluteValid_ = true;
  }
  return invAbsolute_;
}

Vector3f SceneObject::AbsolutePosition() const {
  const Matrix4f& m = AbsoluteMatrix();
  // The fourth column, where FromColumns put the position.
  return {m.m[12], m.m[13], m.m[14]};
}

Vector3f SceneObject::AbsoluteDirection() const {
  // Normalising removes the parents' scale. Under a parent scaled unevenly the result need not be
  // perpendicular to AbsoluteUp.
  return parent_ ? Normalize(TransformDirection(parent_->AbsoluteMatrix(), direction_))
                 : direction_;
}

Vector3f SceneObject::AbsoluteUp() const {
  return parent_ ? Normalize(TransformDirection(parent_->AbsoluteMatrix(), up_)) : up_;
}

Vector3f SceneObject::AbsoluteToLocal(Vector3f p) const {
  return TransformPoint(InvAbsoluteMatrix(), p);
}

Vector3f SceneObject::LocalToAbsolute(Vector3f p) const {
  return TransformPoint(AbsoluteMatrix(), p);
}

// Draws nothing, so a plain object can serve as a mere frame for its children.
void SceneObject::BuildList(RenderContextInfo&) {}

void SceneObject::DestroyHandle() { material_.DestroyHandles(); }

void SceneObject::TransformationChanged() {
  localValid_ = false;
  InvalidateAbsolute();
}

void SceneObject::InvalidateAbsolute() {
  // A clean object never has an out-of-date ancestor (computing it refreshes the ancestors
  // first), so an object already marked has its whole subtree marked too.
  if (!absoluteValid_ && !invAbsoluteValid_) return;
  absoluteValid_ = false;
  invAbsoluteValid_ = false;
  for (SceneObject* child : children_)
    child->InvalidateAbsolute();
}

}  // namespace nesoria
