// An invisible scene object that only carries a frame: children placed under it are moved,
// turned and scaled with it. The program scales its whole world this way.
#pragma once

#include "platform/scene/scene_object.h"

namespace nesoria {

class DummyCube : public SceneObject {
public:
  explicit DummyCube(SceneObject* parent = nullptr) : SceneObject(parent) {}

  // Edge length of the cube an editor would show, local units; default 1. Not drawn at run
  // time. A value that is not positive and finite throws std::invalid_argument.
  float CubeSize() const { return cubeSize_; }
  void SetCubeSize(float size);

private:
  float cubeSize_ = 1;
};

}  // namespace nesoria
