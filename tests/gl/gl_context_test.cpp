// Tests of the OpenGL context: its buffers, extensions, errors, display lists and read-back.
#include "platform/gl/gl_context.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/base/assertion.h"
#include "platform/gl/list_handle.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texcoord_routing.h"
#include "platform/gl/texture.h"
#include "tests/gl/gl_fixture.h"

namespace nesoria {
namespace {

// The tests share one context per suite, so each puts back what it changes; the inherited TearDown
// then fails a test that leaves an OpenGL error behind.
class GLContextTest : public GLFixture {
protected:
  void TearDown() override {
    // Both switches outlive a test, and some tests end with one still off, so they go back on here
    // whatever the test did.
    SetMultitextureAllowed(true);
    SetCompiledVertexArraysAllowed(true);
    GLFixture::TearDown();
  }
};

TEST_F(GLContextTest, CompatibilityContextWithDepthAndStencil) {
  EXPECT_TRUE(HasCurrentGLContext());
  EXPECT_EQ(CurrentGLContextSerial(), context_->Serial());
  GLint depth = 0, stencil = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_GE(depth, 24) << context_->Description();
  EXPECT_GE(stencil, 8) << context_->Description();
  // Fixed-function state exists only in a compatibility context.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  EXPECT_EQ(TakeGLErrors(), "");
}

TEST_F(GLContextTest, MesaOffersMultitextureAndCompiledVertexArrays) {
  EXPECT_TRUE(HasMultitexture()) << context_->Description();
  EXPECT_TRUE(HasCompiledVertexArrays()) << context_->Description();
  SetMultitextureAllowed(false);
  SetCompiledVertexArraysAllowed(false);
  EXPECT_FALSE(HasMultitexture());
  EXPECT_FALSE(HasCompiledVertexArrays());
  // With the switches off, the wrappers throw rather than pass the call on, so no OpenGL error is
  // left for TearDown to find.
  EXPECT_THROW(ActiveTexture(GL_TEXTURE0), AssertionFailure);
  EXPECT_THROW(LockArrays(0, 1), AssertionFailure);
  SetMultitextureAllowed(true);
  EXPECT_TRUE(HasMultitexture());
}

// The body checks nothing itself: the verdict comes from the error check in the fixture's
// TearDown.
TEST_F(GLContextTest, LockedArraysDrawWithoutError) {
  const GLfloat vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const GLuint indices[] = {0, 1, 2};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  // The locked range starts at vertex 0 and is 3 long, which covers indices 0, 1 and 2. The
  // pointer is set before the lock and stays unchanged until the unlock.
  LockArrays(0, 3);
  glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, indices);
  UnlockArrays();
  // OpenGL keeps only the address of the local vertices, so the array must be off before they go
  // out of scope.
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Whether the texture-coordinate array of `unit` is enabled, and where it points.
bool TexCoordArrayEnabled(GLenum unit, const void** pointer = nullptr) {
  // Both queries below answer for the client-active unit, so it has to be selected first.
  ClientActiveTexture(unit);
  const bool enabled = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
  if (pointer) {
    GLvoid* p = nullptr;
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &p);
    *pointer = p;
  }
  // Unit 0 is left selected, not the unit that was active before the call.
  ClientActiveTexture(GL_TEXTURE0);
  return enabled;
}

TEST_F(GLContextTest, RoutedTexCoordArrayReachesBothUnitsWithMultitexture) {
  static const GLfloat coords[] = {0, 0, 1, 0, 1, 1};
  PushTexCoordRouting();
  RouteTexCoordsToBothUnits();
  EXPECT_EQ(RoutedTexCoordUnits(), cMainAndDetailTexCoordUnits);
  EnableRoutedTexCoordArray();
  RoutedTexCoordPointer(2, GL_FLOAT, 0, coords);
  const void* p0 = nullptr;
  const void* p1 = nullptr;
  EXPECT_TRUE(TexCoordArrayEnabled(GL_TEXTURE0, &p0));
  EXPECT_TRUE(TexCoordArrayEnabled(GL_TEXTURE1, &p1));
  EXPECT_EQ(p0, coords);
  EXPECT_EQ(p1, coords);
  GLint clientUnit = 0;
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientUnit);
  EXPECT_EQ(clientUnit, GL_TEXTURE0);
  DisableRoutedTexCoordArray();
  EXPECT_FALSE(TexCoordArrayEnabled(GL_TEXTURE0));
  EXPECT_FALSE(TexCoordArrayEnabled(GL_TEXTURE1));
  PopTexCoordRouting();
  EXPECT_EQ(RoutedTexCoordUnits(), cMainTexCoordUnit);
}

TEST_F(GLContextTest, WithoutMultitextureOnlyTheMainUnitIsRouted) {
  // The switch goes off before routing, so the same request for both units falls back to the main
  // one.
  SetMultitextureAllowed(false);
  PushTexCoordRouting();
  RouteTexCoordsToBothUnits();
  EXPECT_EQ(RoutedTexCoordUnits(), cMainTexCoordUnit);
  EnableRoutedTexCoordArray();
  SetMultitextureAllowed(true);  // to look at the units
  EXPECT_TRUE(TexCoordArrayEnabled(GL_TEXTURE0));
  EXPECT_FALSE(TexCoordArrayEnabled(GL_TEXTURE1));
  // This acts on unit 0, which the helper left client-active; it is the only unit whose array was
  // enabled.
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  PopTexCoordRouting();
}

TEST_F(GLContextTest, ListHandleAllocatesOnRequestAndFreesItsList) {
  // Counts are compared with this starting value, so handles alive elsewhere do not matter.
  const int before = ListHandle::LiveHandleCount();
  GLuint name = 0;
  {
    ListHandle list;
    EXPECT_EQ(list.Handle(), 0u);
    name = list.AllocateHandle();
    EXPECT_NE(name, 0u);
    EXPECT_EQ(list.AllocateHandle(), name);  // one name per handle
    glNewList(name, GL_COMPILE);
    glEnd();  // an empty list is enough to make the name a list
    glEndList();
    EXPECT_TRUE(glIsList(name));
    EXPECT_EQ(ListHandle::LiveHandleCount(), before + 1);
    list.DestroyHandle();
    EXPECT_EQ(list.Handle(), 0u);
    EXPECT_FALSE(glIsList(name));
    // A second list is made so that the destructor, and not DestroyHandle, has something to free
    // at the end of the scope.
    name = list.AllocateHandle();
    glNewList(name, GL_COMPILE);
    glEndList();
  }
  EXPECT_FALSE(glIsList(name));  // the destructor freed it
  EXPECT_EQ(ListHandle::LiveHandleCount(), before);
}

TEST_F(GLContextTest, ErrorsAreReportedByNameAndCleared) {
  glEnable(0x7FFF);  // not a capability
  EXPECT_EQ(TakeGLErrors(), "GL_INVALID_ENUM");
  // The first call emptied the error state; otherwise TearDown would report the deliberate error.
  EXPECT_EQ(TakeGLErrors(), "");
}

TEST_F(GLContextTest, BackBufferIsReadTopRowFirst) {
  glViewport(0, 0, 64, 64);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // Rows 32 to 63 counted from the bottom. glClear obeys the scissor box, so the lower half stays
  // blue.
  glScissor(0, 32, 64, 32);  // the upper half in OpenGL's bottom-up coordinates
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  const Bitmap24 image = ReadBackBuffer(64, 64);
  // Image row 5 is OpenGL row 63 - 5 = 58, in the red half; row 60 below is OpenGL row 3, in the
  // blue half.
  EXPECT_TRUE(ColourNear(image.Pixel(10, 5), 255, 0, 0));
  EXPECT_TRUE(ColourNear(image.Pixel(10, 60), 0, 0, 255));
  EXPECT_THROW(ReadBackBuffer(0, 64), std::invalid_argument);
}

TEST_F(GLContextTest, RenderTargetRejectsAnEmptySize) {
  EXPECT_THROW(RenderTarget(0, 10), std::invalid_argument);
  EXPECT_THROW(RenderTarget(10, -1), std::invalid_argument);
}

TEST_F(GLContextTest, TextureOfAnotherContextIsMadeAgainNotFreedThere) {
  Bitmap24 image(2, 2);
  Texture texture;
  texture.SetImage(image);
  // Taken after SetImage, so the rise by one further down shows that Bind creates the name.
  const int before = Texture::LiveHandleCount();
  {
    GLContext other;  // current from now on
    texture.Bind();
    EXPECT_NE(texture.Handle(), 0u);
    EXPECT_EQ(Texture::LiveHandleCount(), before + 1);
  }  // the other context and its texture are gone
  // The context made last has been destroyed, so this one must be made current before any further
  // OpenGL call.
  context_->MakeCurrent();
  texture.Bind();  // must not free a name of this context that it never made
  EXPECT_NE(texture.Handle(), 0u);
  // One more and not two: the handle from the destroyed context is no longer counted once Bind has
  // made a new one.
  EXPECT_EQ(Texture::LiveHandleCount(), before + 1);
  // glIsTexture asks the current context, so this shows the name was really made here and not
  // carried over.
  EXPECT_TRUE(glIsTexture(texture.Handle()));
  texture.DestroyHandle();
  EXPECT_EQ(Texture::LiveHandleCount(), before);
}

}  // namespace
}  // namespace nesoria
