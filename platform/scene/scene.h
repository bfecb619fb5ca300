// A scene: the root of a tree of scene objects. The root only holds children; it is not drawn.
// The scene does not own the objects (their creators do), and an object that dies leaves the
// tree by itself.
#pragma once

#include "platform/scene/scene_object.h"

namespace nesoria {

class Scene {
public:
  SceneObject& Root() { return root_; }
  const SceneObject& Root() const { return root_; }

  // Calls DestroyHandle on every object below the root, parents before children. Call it while
  // the context is still current, before it goes away.
  void DestroyHandles();

private:
  SceneObject root_;
};

}  // namespace nesoria
