/*
 * Finds out which optional OpenGL extensions the current context offers and routes calls to them
 * through loaded function pointers. DetectGLExtensions must run with a context current before the
 * Has functions can report an extension; callers ask those before using the matching wrappers. The
 * results are shared by the whole module, while the context serial is kept per thread.
 */
#include "platform/gl.h"

#include <GL/glx.h>  // glXGetProcAddressARB

#include <cstring>

#include "platform/assertion.h"

namespace nesoria {

namespace {

// Module state: what the current context offers. One context is current at a time.
thread_local uint64_t gCurrentSerial = 0;

struct Extensions {
  bool multitexture = false;
  bool compiledVertexArrays = false;
  bool fogDistance = false;
  PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
  PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTexture = nullptr;
  PFNGLLOCKARRAYSEXTPROC lockArrays = nullptr;
  PFNGLUNLOCKARRAYSEXTPROC unlockArrays = nullptr;
};
Extensions gExtensions;
// Kept outside Extensions so that a new detection, which replaces that whole struct, does not undo
// the caller's choice.
bool gMultitextureAllowed = true;
bool gCompiledVertexArraysAllowed = true;

template <typename Proc>
Proc Load(const char* name) {
  return reinterpret_cast<Proc>(GetGLProcAddress(name));
}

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

GLProc GetGLProcAddress(const char* name) {
  return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

bool GLExtensionSupported(const char* name) {
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // The string is null when the query fails. An empty name is refused because strstr would find it
  // at the very start.
  if (!all || !*name) return false;
  // Whole words only: "GL_EXT_texture" must not match "GL_EXT_texture3D".
  const size_t n = std::strlen(name);
  // A hit inside a longer word does not end the search; it resumes one character further on.
  // Testing p == all first keeps p[-1] from reading before the string.
  for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name))
    if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

uint64_t CurrentGLContextSerial() { return gCurrentSerial; }

void detail::SetCurrentGLContextSerial(uint64_t serial) { gCurrentSerial = serial; }

void DetectGLExtensions() {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "DetectGLExtensions: no current OpenGL context");
  // Filled from defaults and stored only at the end, so nothing detected for an earlier context
  // carries over.
  Extensions e;
  // GLX hands out addresses even for functions the driver lacks, so the extension string
  // decides and the pointers only confirm.
  if (GLExtensionSupported("GL_ARB_multitexture")) {
    e.activeTexture = Load<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
    e.clientActiveTexture = Load<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTextureARB");
    // Starts at 0 so that a failed query counts as no units.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    // Multitexturing needs both entry points and at least two units; a driver with one unit is
    // treated as lacking the extension.
    e.multitexture = e.activeTexture && e.clientActiveTexture && units >= 2;
  }
  if (GLExtensionSupported("GL_EXT_compiled_vertex_array")) {
    e.lockArrays = Load<PFNGLLOCKARRAYSEXTPROC>("glLockArraysEXT");
    e.unlockArrays = Load<PFNGLUNLOCKARRAYSEXTPROC>("glUnlockArraysEXT");
    // Locking is useless without unlocking, so a single missing pointer turns the feature off.
    e.compiledVertexArrays = e.lockArrays && e.unlockArrays;
  }
  e.fogDistance = GLExtensionSupported("GL_NV_fog_distance");
  gExtensions = e;
}

bool HasMultitexture() {
  // Evaluated on each call, so losing the context or changing the switch takes effect at once,
  // without a new detection.
  return HasCurrentGLContext() && gExtensions.multitexture && gMultitextureAllowed;
}

bool HasCompiledVertexArrays() {
  return HasCurrentGLContext() && gExtensions.compiledVertexArrays && gCompiledVertexArraysAllowed;
}

bool HasFogDistance() { return HasCurrentGLContext() && gExtensions.fogDistance; }

void SetMultitextureAllowed(bool allowed) { gMultitextureAllowed = allowed; }
void SetCompiledVertexArraysAllowed(bool allowed) { gCompiledVertexArraysAllowed = allowed; }

// Selects the unit that later texture state calls affect; ClientActiveTexture does the same for
// texture coordinate arrays, and the two selections are independent.
void ActiveTexture(GLenum unit) {
  NESORIA_ASSERT_MSG(HasMultitexture(), "ActiveTexture: GL_ARB_multitexture is not available");
  gExtensions.activeTexture(unit);
}

void ClientActiveTexture(GLenum unit) {
  NESORIA_ASSERT_MSG(HasMultitexture(),
                     "ClientActiveTexture: GL_ARB_multitexture is not available");
  gExtensions.clientActiveTexture(unit);
}

// Promises OpenGL that the enabled arrays' elements from `first` to `first + count - 1` stay
// unchanged until UnlockArrays.
void LockArrays(GLint first, GLsizei count) {
  NESORIA_ASSERT_MSG(HasCompiledVertexArrays(),
                     "LockArrays: GL_EXT_compiled_vertex_array is not available");
  gExtensions.lockArrays(first, count);
}

void UnlockArrays() {
  NESORIA_ASSERT_MSG(HasCompiledVertexArrays(),
                     "UnlockArrays: GL_EXT_compiled_vertex_array is not available");
  gExtensions.unlockArrays();
}

// Reading an error also clears it, so a second call reports only what happened since. Two pending
// errors come back as "GL_INVALID_ENUM, GL_INVALID_VALUE", and an empty string means none were
// found or no context is current.
std::string TakeGLErrors() {
  std::string text;
  if (!HasCurrentGLContext()) return text;
  // A lost context can report errors forever; a handful is all a message needs.
  for (int i = 0; i < 16; ++i) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    if (!text.empty()) text += ", ";
    text += ErrorName(error);
  }
  return text;
}

}  // namespace nesoria
