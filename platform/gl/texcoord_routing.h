// Texture-coordinate routing: draw code that supplies one set of texture coordinates says once
// which texture units should receive it (the main unit, or the main and the detail unit when
// multitexturing exists), then enables, disables and points the texture-coordinate array
// through the routed versions below, which act on every routed unit. The routing is saved and
// restored around a drawing step with PushTexCoordRouting / PopTexCoordRouting, or a
// TexCoordRoutingScope.
//
// Routing itself is bookkeeping and needs no context; the routed GL calls need one.
#pragma once

#include <cstdint>

#include "platform/gl/gl.h"

namespace nesoria {

// Bit i set = texture unit i receives the texture coordinates.
using TexCoordUnits = uint32_t;
inline constexpr TexCoordUnits cMainTexCoordUnit = 1;
inline constexpr TexCoordUnits cMainAndDetailTexCoordUnits = 3;

// Saves the current routing; at most 16 may be outstanding (AssertionFailure beyond).
void PushTexCoordRouting();
// Restores the routing saved by the matching push (AssertionFailure without one).
void PopTexCoordRouting();

// The routing saved for a scope and restored at its end, also when the scope throws.
class TexCoordRoutingScope {
public:
  TexCoordRoutingScope() { PushTexCoordRouting(); }
  ~TexCoordRoutingScope() { PopTexCoordRouting(); }
  TexCoordRoutingScope(const TexCoordRoutingScope&) = delete;
  TexCoordRoutingScope& operator=(const TexCoordRoutingScope&) = delete;
};

// Routes to texture unit 0 only (the default).
void RouteTexCoordsToMainUnit();
// Routes to units 0 and 1 when multitexturing is available (HasMultitexture), else to 0.
void RouteTexCoordsToBothUnits();
TexCoordUnits RoutedTexCoordUnits();

// glEnableClientState / glDisableClientState(GL_TEXTURE_COORD_ARRAY) and glTexCoordPointer
// on every routed unit. They leave the client-active texture unit at 0.
void EnableRoutedTexCoordArray();
void DisableRoutedTexCoordArray();
void RoutedTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);

}  // namespace nesoria
