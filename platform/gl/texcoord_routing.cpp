// Texture-coordinate routing: which texture units receive the coordinates draw code supplies.
#include "platform/gl/texcoord_routing.h"

#include "platform/base/assertion.h"

namespace nesoria {

namespace {

// Module state: the routing and its saved values. A fixed stack: pushes happen every frame.
constexpr int cMaxDepth = 16;
TexCoordUnits gRouting = cMainTexCoordUnit;
TexCoordUnits gStack[cMaxDepth];
int gDepth = 0;

// Calls `action` with each routed unit made client-active, then makes unit 0 active again.
template <typename Action>
void ForEachRoutedUnit(Action action) {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "texture-coordinate routing: no current context");
  if (!HasMultitexture()) {  // only unit 0 exists as far as drawing is concerned
    action();
    return;
  }
  for (int unit = 0; unit < 32; ++unit) {
    if (!(gRouting & (TexCoordUnits(1) << unit))) continue;
    ClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
    action();
  }
  ClientActiveTexture(GL_TEXTURE0);
}

}  // namespace

void PushTexCoordRouting() {
  NESORIA_ASSERT_MSG(gDepth < cMaxDepth, "PushTexCoordRouting: too many pushes");
  gStack[gDepth++] = gRouting;
}

void PopTexCoordRouting() {
  NESORIA_ASSERT_MSG(gDepth > 0, "PopTexCoordRouting: no matching push");
  gRouting = gStack[--gDepth];
}

void RouteTexCoordsToMainUnit() { gRouting = cMainTexCoordUnit; }

void RouteTexCoordsToBothUnits() {
  gRouting = HasMultitexture() ? cMainAndDetailTexCoordUnits : cMainTexCoordUnit;
}

TexCoordUnits RoutedTexCoordUnits() { return gRouting; }

void EnableRoutedTexCoordArray() {
  ForEachRoutedUnit([] { glEnableClientState(GL_TEXTURE_COORD_ARRAY); });
}

void DisableRoutedTexCoordArray() {
  ForEachRoutedUnit([] { glDisableClientState(GL_TEXTURE_COORD_ARRAY); });
}

void RoutedTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  ForEachRoutedUnit([&] { glTexCoordPointer(size, type, stride, pointer); });
}

}  // namespace nesoria
