// A scene: the root of a tree of scene objects, holding children, not drawn itself.
#include "platform/scene/scene.h"

namespace nesoria {

namespace {
void DestroyHandlesBelow(SceneObject& object) {
  for (SceneObject* child : object.Children()) {
    child->DestroyHandle();
    DestroyHandlesBelow(*child);
  }
}
}  // namespace

void Scene::DestroyHandles() { DestroyHandlesBelow(root_); }

}  // namespace nesoria
