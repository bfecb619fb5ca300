// What the current OpenGL context offers, and its pending errors.
#include "platform/gl/gl.h"

#include "platform/base/assertion.h"

namespace nesoria {

namespace {

// Module state: what the current context offers. One context is current at a time.
thread_local uint64_t gCurrentSerial = 0;

// What DetectGLExtensions last found. It outlives the context it describes, so the Has...
// functions ask for a current context before they read it.
struct Extensions {
  bool multitexture = false;
  bool compiledVertexArrays = false;
  bool fogDistance = false;
};
Extensions gExtensions;
// Kept apart from the detected flags: detection leaves these switches as they were set, and
// allowing an extension again cannot make it appear in a context that lacks it.
bool gMultitextureAllowed = true;
bool gCompiledVertexArraysAllowed = true;

const char* ErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM:
      return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
      return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
      return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
      return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
      return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
      return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
      return "unknown OpenGL error";
  }
}

}  // namespace

// The context test comes first, so epoxy is not asked without a current context. An empty name
// gives false; a null one must not be passed, since it is dereferenced.
bool GLExtensionSupported(const char* name) {
  return HasCurrentGLContext() && *name && epoxy_has_gl_extension(name);
}

uint64_t CurrentGLContextSerial() { return gCurrentSerial; }

// Sets the number only. GLContext::MakeCurrent calls this before DetectGLExtensions, whose
// assertion needs a non-zero serial.
void detail::SetCurrentGLContextSerial(uint64_t serial) { gCurrentSerial = serial; }

void DetectGLExtensions() {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "DetectGLExtensions: no current OpenGL context");
  // Starts with every flag false and replaces gExtensions whole at the end, so nothing found in an
  // earlier context carries over.
  Extensions e;
  if (GLExtensionSupported("GL_ARB_multitexture")) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    // Being listed is not enough: a context that reports 1 unit counts as having no multitexture,
    // one that reports 2 has it.
    e.multitexture = units >= 2;
  }
  e.compiledVertexArrays = GLExtensionSupported("GL_EXT_compiled_vertex_array");
  e.fogDistance = GLExtensionSupported("GL_NV_fog_distance");
  gExtensions = e;
}

bool HasMultitexture() {
  return HasCurrentGLContext() && gExtensions.multitexture && gMultitextureAllowed;
}

bool HasCompiledVertexArrays() {
  return HasCurrentGLContext() && gExtensions.compiledVertexArrays && gCompiledVertexArraysAllowed;
}

bool HasFogDistance() { return HasCurrentGLContext() && gExtensions.fogDistance; }

void SetMultitextureAllowed(bool allowed) { gMultitextureAllowed = allowed; }
void SetCompiledVertexArraysAllowed(bool allowed) { gCompiledVertexArraysAllowed = allowed; }

void ActiveTexture(GLenum unit) {
  // Also fails when SetMultitextureAllowed(false) hides the extension, so a fallback path that
  // still switches units shows up in tests.
  NESORIA_ASSERT_MSG(HasMultitexture(), "ActiveTexture: GL_ARB_multitexture is not available");
  glActiveTextureARB(unit);
}

void ClientActiveTexture(GLenum unit) {
  NESORIA_ASSERT_MSG(HasMultitexture(),
                     "ClientActiveTexture: GL_ARB_multitexture is not available");
  glClientActiveTextureARB(unit);
}

// Pairs with UnlockArrays, which makes the same check: compiled vertex arrays must stay allowed
// until the arrays are unlocked.
void LockArrays(GLint first, GLsizei count) {
  NESORIA_ASSERT_MSG(HasCompiledVertexArrays(),
                     "LockArrays: GL_EXT_compiled_vertex_array is not available");
  glLockArraysEXT(first, count);
}

void UnlockArrays() {
  NESORIA_ASSERT_MSG(HasCompiledVertexArrays(),
                     "UnlockArrays: GL_EXT_compiled_vertex_array is not available");
  glUnlockArraysEXT();
}

std::string TakeGLErrors() {
  std::string text;
  if (!HasCurrentGLContext()) return text;
  // A lost context can report errors forever; a handful is all a message needs.
  for (int i = 0; i < 16; ++i) {
    // Each call returns one pending error and clears it, hence the loop. After 16 errors the text
    // ends and later ones stay pending.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    if (!text.empty()) text += ", ";
    text += ErrorName(error);
  }
  return text;
}

}  // namespace nesoria
