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
