// The scene buffer: draws a scene through a camera into the framebuffer, one frame per call.
#include "platform/scene/scene_buffer.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/base/assertion.h"
#include "platform/gl/gl.h"
#include "platform/gl/gl_state_scope.h"
#include "platform/gl/material.h"

namespace nesoria {

namespace {

// The eye-radial fog switch is not one of OpenGL's attribute groups: saved with a query.
class SavedFogDistance {
public:
  SavedFogDistance() {
    if (HasFogDistance()) glGetIntegerv(GL_FOG_DISTANCE_MODE_NV, &mode_);
  }
  ~SavedFogDistance() {
    if (HasFogDistance()) glFogi(GL_FOG_DISTANCE_MODE_NV, mode_);
  }

private:
  GLint mode_ = GL_EYE_PLANE_ABSOLUTE_NV;
};

void CheckDistance(float d, const char* what) {
  if (!(d >= 0) || !std::isfinite(d))
    throw std::invalid_argument(std::string(what) + ": must be a finite distance >= 0, got " +
                                std::to_string(d));
}
}  // namespace

void SceneBuffer::SetFogStart(float distance) {
  CheckDistance(distance, "SceneBuffer::SetFogStart");
  fogStart_ = distance;
}

void SceneBuffer::SetFogEnd(float distance) {
  CheckDistance(distance, "SceneBuffer::SetFogEnd");
  fogEnd_ = distance;
}

void SceneBuffer::Render(Scene& scene, const Camera& camera, int width, int height, int x, int y) {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "SceneBuffer::Render: no current OpenGL context");
  RenderContextInfo rci = MakeRenderContextInfo(camera, width, height);  // checks the size

  // Everything this pass sets below is saved here and put back when it ends, also when an
  // object's drawing throws. The objects' own passes (terrain, sea) nest inside and put back
  // what they change themselves.
  const GLStateScope saved(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT |
                           GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ENABLE_BIT |
                           GL_FOG_BIT | GL_TRANSFORM_BIT);
  const SavedFogDistance savedFogDistance;
  const GLMatrixScope projection(GL_PROJECTION), view(GL_MODELVIEW);

  glViewport(x, y, width, height);
  // The clear would otherwise reach whatever the window draws around the view.
  glScissor(x, y, width, height);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(backgroundColor_.x, backgroundColor_.y, backgroundColor_.z, backgroundColor_.w);
  glClearDepth(1.0);
  glClearStencil(0);
  // Clears obey the write masks; whatever the caller set, clear everything.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  SetObjectTests();
  LoadCameraMatrices(rci);
  SetUpFog();

  for (SceneObject* child : scene.Root().Children())
    RenderObject(*child, rci);

  frameRate_.CountFrame();
}

void SceneBuffer::RenderWireframe(Scene& scene, const Camera& camera, int width, int height, int x,
                                  int y) {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(),
                     "SceneBuffer::RenderWireframe: no current OpenGL context");
  RenderContextInfo rci = MakeRenderContextInfo(camera, width, height);  // checks the size

  // The same nesting as the shaded pass: everything set here is put back at the end, also
  // when an object's drawing throws.
  const GLStateScope saved(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                           GL_ENABLE_BIT | GL_FOG_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT);
  const GLMatrixScope projection(GL_PROJECTION), view(GL_MODELVIEW);

  glViewport(x, y, width, height);
  SetObjectTests();
  glDepthMask(GL_FALSE);  // the lines lie on the shaded surfaces; they hide nothing
  LoadCameraMatrices(rci);
  glDisable(GL_FOG);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  // Pulled a little towards the eye, so the lines win against the surfaces they outline.
  glEnable(GL_POLYGON_OFFSET_LINE);
  glPolygonOffset(-1, -1);
  // Black whatever the materials, textures and blending say: the logic op writes zero.
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_CLEAR);

  for (SceneObject* child : scene.Root().Children())
    RenderObject(*child, rci);
}

void SceneBuffer::SetObjectTests() const {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);  // later passes of a multi-pass material redraw the same depths
  // Tests the objects do not ask for themselves are off, whatever the caller left on.
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  if (lighting_)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
}

void SceneBuffer::LoadCameraMatrices(const RenderContextInfo& rci) {
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(rci.projectionMatrix.Data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(rci.viewMatrix.Data());
}

void SceneBuffer::SetUpFog() {
  if (!fogEnable_) {
    glDisable(GL_FOG);
    return;
  }
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, fogStart_);
  glFogf(GL_FOG_END, fogEnd_);
  const GLfloat colour[4] = {fogColor_.x, fogColor_.y, fogColor_.z, fogColor_.w};
  glFogfv(GL_FOG_COLOR, colour);
  if (HasFogDistance() && fogDistance_ != FogDistance::fdDefault)
    glFogi(GL_FOG_DISTANCE_MODE_NV,
           fogDistance_ == FogDistance::fdEyeRadial ? GL_EYE_RADIAL_NV : GL_EYE_PLANE);
}

void SceneBuffer::RenderObject(SceneObject& object, RenderContextInfo& rci) {
  {
    const GLMatrixScope placed(GL_MODELVIEW);
    glMultMatrixf(object.AbsoluteMatrix().Data());
    ScopedMaterial material(object.OwnMaterial(), rci);
    do {
      object.BuildList(rci);
    } while (material.NextPass());
  }
  // By index: drawing may attach children.
  const auto& children = object.Children();
  for (size_t i = 0; i < children.size(); ++i)
    RenderObject(*children[i], rci);
}

}  // namespace nesoria
