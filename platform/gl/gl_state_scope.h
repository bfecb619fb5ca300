// Saving and putting back OpenGL state around a frame or one of its passes. A scope saves
// what it is given as it opens and restores it as it closes, also when the drawing inside
// throws; the code that opens it then sets what it needs. So every frame and every pass shows
// in one place what it saves, sets and restores, and passes nest inside the frame:
//
//   const GLStateScope saved(GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT);  // save
//   glEnable(GL_STENCIL_TEST);                                        // set
//   ...draw...                                                        // restored at the '}'
//
// Saving goes through OpenGL's own stacks (glPushAttrib, glPushClientAttrib, glPushMatrix),
// which cost no queries; scopes nest as deep as those stacks go (at least 16 attribute levels
// and 32 modelview matrices). The texture unit scope alone queries, twice.
#pragma once

#include "platform/gl/gl.h"

namespace nesoria {

// Attribute groups: server groups as for glPushAttrib (GL_ENABLE_BIT, GL_DEPTH_BUFFER_BIT, ...)
// and client groups as for glPushClientAttrib (GL_CLIENT_VERTEX_ARRAY_BIT: the arrays' enables
// and pointers on every texture unit, and the client-active unit).
class GLStateScope {
public:
  // Saves `attribs` and `clientAttribs` (either may be 0). Requires a current context
  // (AssertionFailure otherwise).
  explicit GLStateScope(GLbitfield attribs, GLbitfield clientAttribs = 0);
  // Restores what the constructor saved.
  ~GLStateScope();
  GLStateScope(const GLStateScope&) = delete;
  GLStateScope& operator=(const GLStateScope&) = delete;

private:
  bool attribs_;
  bool clientAttribs_;
};

// The top matrix of the modelview or projection stack, pushed for the scope and popped at its
// end. Opening and closing both leave `mode` as the current matrix mode.
class GLMatrixScope {
public:
  explicit GLMatrixScope(GLenum mode);
  ~GLMatrixScope();
  GLMatrixScope(const GLMatrixScope&) = delete;
  GLMatrixScope& operator=(const GLMatrixScope&) = delete;

private:
  GLenum mode_;
};

// Makes texture unit 0 active for both server and client state for the scope (code that knows
// of one unit only draws on it) and puts back the units that were active. Nothing without
// multitexturing.
class GLTextureUnitScope {
public:
  GLTextureUnitScope();
  ~GLTextureUnitScope();
  GLTextureUnitScope(const GLTextureUnitScope&) = delete;
  GLTextureUnitScope& operator=(const GLTextureUnitScope&) = delete;

private:
  bool multitexture_;
  GLint active_ = GL_TEXTURE0;
  GLint clientActive_ = GL_TEXTURE0;
};

}  // namespace nesoria
