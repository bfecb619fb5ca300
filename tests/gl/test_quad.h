// A square in its object's local XY plane, with texture coordinates 0..repeat, drawn in
// immediate mode: the simplest object that shows a material on screen.
#pragma once

#include <functional>

#include "platform/gl/gl.h"
#include "platform/scene/render_context.h"
#include "platform/scene/scene_object.h"

namespace nesoria {

inline void DrawSquare(float halfSize, float repeat) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(-halfSize, -halfSize, 0);
  glTexCoord2f(repeat, 0);
  glVertex3f(halfSize, -halfSize, 0);
  glTexCoord2f(repeat, repeat);
  glVertex3f(halfSize, halfSize, 0);
  glTexCoord2f(0, repeat);
  glVertex3f(-halfSize, halfSize, 0);
  glEnd();
}

class TestQuad : public SceneObject {
public:
  using SceneObject::SceneObject;

  float halfSize = 1;
  float repeat = 1;
  int builds = 0;
  // Replaces the plain square when set (e.g. to draw through a material library).
  std::function<void(RenderContextInfo&)> draw;

  void BuildList(RenderContextInfo& rci) override {
    ++builds;
    if (draw)
      draw(rci);
    else
      DrawSquare(halfSize, repeat);
  }
};

}  // namespace nesoria
