// The one place that includes the OpenGL headers (libepoxy's, which declare every entry point
// and token and load each on its first call), and what the program needs to know about the
// current context: which optional extensions it has (multitexture, compiled vertex arrays,
// eye-radial fog distance), a switch to hide each one for tests, and the pending OpenGL
// errors as text.
//
// Extension queries answer false until a GLContext has been created; code that must not run
// without a context checks HasCurrentGLContext().
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <epoxy/gl.h>

namespace nesoria {

// Failure to create or use an OpenGL resource (no display, missing extension, incomplete
// framebuffer); the message names what failed.
class GLError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Serial number of the GLContext that is current on this thread, 0 when none is. Resources
// remember the serial they were made under, so a name from a destroyed context is never
// freed in a later one.
uint64_t CurrentGLContextSerial();
inline bool HasCurrentGLContext() { return CurrentGLContextSerial() != 0; }

// Whether the current context lists extension `name`; false without a current context.
bool GLExtensionSupported(const char* name);

// Detects the extensions of the current context. GLContext calls it when it makes a new
// context current; nobody else needs to.
void DetectGLExtensions();

// GL_ARB_multitexture with glActiveTextureARB / glClientActiveTextureARB, at least two units.
bool HasMultitexture();
// GL_EXT_compiled_vertex_array with glLockArraysEXT / glUnlockArraysEXT.
bool HasCompiledVertexArrays();
// GL_NV_fog_distance: fog by the eye-radial distance instead of the eye-plane depth.
bool HasFogDistance();
// Hides an extension that the context has (for tests of the fallback paths); true again
// re-enables it if it was detected.
void SetMultitextureAllowed(bool allowed);
void SetCompiledVertexArraysAllowed(bool allowed);

// Extension entry points; each requires its extension (AssertionFailure otherwise).
void ActiveTexture(GLenum unit);
void ClientActiveTexture(GLenum unit);
void LockArrays(GLint first, GLsizei count);
void UnlockArrays();

// Returns the pending OpenGL errors as text ("GL_INVALID_ENUM, GL_INVALID_VALUE") and clears
// them; the empty string when there are none or no context is current.
std::string TakeGLErrors();

namespace detail {
// Set by GLContext when it makes a context current or destroys the current one.
void SetCurrentGLContextSerial(uint64_t serial);
}  // namespace detail

}  // namespace nesoria
