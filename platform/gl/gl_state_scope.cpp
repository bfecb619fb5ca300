// Saving OpenGL state as a scope opens and putting it back as it closes.
#include "platform/gl/gl_state_scope.h"

#include "platform/base/assertion.h"

namespace nesoria {

// Only whether each mask was non-zero is kept: the pops take no mask, and a push that was skipped
// must have no pop, or an enclosing scope's entry would be taken.
GLStateScope::GLStateScope(GLbitfield attribs, GLbitfield clientAttribs)
    : attribs_(attribs != 0), clientAttribs_(clientAttribs != 0) {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "GLStateScope: no current OpenGL context");
  if (attribs_) glPushAttrib(attribs);
  if (clientAttribs_) glPushClientAttrib(clientAttribs);
}

GLStateScope::~GLStateScope() {
  if (clientAttribs_) glPopClientAttrib();
  if (attribs_) glPopAttrib();
}

GLMatrixScope::GLMatrixScope(GLenum mode) : mode_(mode) {
  glMatrixMode(mode);
  glPushMatrix();
}

GLMatrixScope::~GLMatrixScope() {
  // glPopMatrix acts on the current mode's stack, and the drawing inside may have changed the
  // mode.
  glMatrixMode(mode_);
  glPopMatrix();
}

GLTextureUnitScope::GLTextureUnitScope() : multitexture_(HasMultitexture()) {
  if (!multitexture_) return;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active_);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActive_);
  ActiveTexture(GL_TEXTURE0);
  ClientActiveTexture(GL_TEXTURE0);
}

GLTextureUnitScope::~GLTextureUnitScope() {
  // Follows the constructor's choice. ActiveTexture asserts multitexture, so it must stay allowed
  // until the scope closes.
  if (!multitexture_) return;
  ActiveTexture(GLenum(active_));
  ClientActiveTexture(GLenum(clientActive_));
}

}  // namespace nesoria
