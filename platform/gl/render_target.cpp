// Reading back what was drawn: an off-screen framebuffer object and the pixels read from it.
#include "platform/gl/render_target.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/assertion.h"

namespace nesoria {

namespace {

// Framebuffer-object entry points: the OpenGL 3.0 ones, or the EXT ones, which have the same
// signatures and tokens (libepoxy loads either on its first call).
struct FramebufferFunctions {
  // The order of the members matters: Framebuffers() fills them by position. The gen, delete and
  // bind functions for framebuffers and renderbuffers share signatures, so swapping two of them
  // would still compile.
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;  // null when the context cannot blit
};

// Module state: the entry points chosen for the context whose serial is recorded.
FramebufferFunctions gFbo;
uint64_t gFboSerial = 0;

// Chooses the entry points when the context serial differs from the recorded one, and otherwise
// returns the stored table without querying OpenGL again.
const FramebufferFunctions& Framebuffers() {
  if (gFboSerial == CurrentGLContextSerial()) return gFbo;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // atoi stops at the first dot, so a version string beginning "4.6" gives 4 and one beginning
  // "2.1" gives 2. A null string leaves the decision to the extension.
  const bool core =
      (version && std::atoi(version) >= 3) || GLExtensionSupported("GL_ARB_framebuffer_object");
  // Packed depth-stencil is a separate extension on this path, and the constructor needs it for
  // its GL_DEPTH24_STENCIL8 storage.
  const bool ext = GLExtensionSupported("GL_EXT_framebuffer_object") &&
                   GLExtensionSupported("GL_EXT_packed_depth_stencil");
  if (!core && !ext) throw GLError("RenderTarget: the OpenGL context has no framebuffer objects");
  gFbo =
      core ? FramebufferFunctions{glGenFramebuffers,        glDeleteFramebuffers,
                                  glBindFramebuffer,        glGenRenderbuffers,
                                  glDeleteRenderbuffers,    glBindRenderbuffer,
                                  glRenderbufferStorage,    glFramebufferRenderbuffer,
                                  glCheckFramebufferStatus, glBlitFramebuffer}
           : FramebufferFunctions{
                 glGenFramebuffersEXT,
                 glDeleteFramebuffersEXT,
                 glBindFramebufferEXT,
                 glGenRenderbuffersEXT,
                 glDeleteRenderbuffersEXT,
                 glBindRenderbufferEXT,
                 glRenderbufferStorageEXT,
                 glFramebufferRenderbufferEXT,
                 glCheckFramebufferStatusEXT,
                 GLExtensionSupported("GL_EXT_framebuffer_blit") ? glBlitFramebufferEXT : nullptr};
  // Recorded last, so when the throw above is taken the old serial stays and the next call checks
  // again.
  gFboSerial = CurrentGLContextSerial();
  return gFbo;
}

// Reads the lower-left width x height pixels of the current read buffer, top row first.
Bitmap24 ReadPixelsTopDown(int width, int height) {
  Bitmap24 bitmap(width, height);
  std::vector<uint8_t> rows(bitmap.Bytes().size());
  GLint savedAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &savedAlignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);  // rows of 3-byte pixels are not padded
  glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, rows.data());
  glPixelStorei(GL_PACK_ALIGNMENT, savedAlignment);
  // OpenGL returns the bottom row first.
  for (int y = 0; y < height; ++y)
    std::memcpy(bitmap.ScanLine(y), rows.data() + size_t(height - 1 - y) * bitmap.RowBytes(),
                bitmap.RowBytes());
  return bitmap;
}

}  // namespace

// Allocates both renderbuffers, attaches them to a new framebuffer and checks the result, then
// puts the caller's bindings back before reporting any failure. The target is therefore not bound
// after construction; drawing into it takes a call to Bind.
RenderTarget::RenderTarget(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0)
    throw std::invalid_argument("RenderTarget: size must be positive, got " +
                                std::to_string(width) + " x " + std::to_string(height));
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "RenderTarget: no current OpenGL context");
  const FramebufferFunctions& f = Framebuffers();
  // The OpenGL names below mean something only in this context, so the other methods compare this
  // serial before using them.
  contextSerial_ = CurrentGLContextSerial();

  GLint savedFramebuffer = 0, savedRenderbuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &savedRenderbuffer);

  f.genRenderbuffers(1, &colourBuffer_);
  f.bindRenderbuffer(GL_RENDERBUFFER, colourBuffer_);
  f.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  f.genRenderbuffers(1, &depthStencilBuffer_);
  f.bindRenderbuffer(GL_RENDERBUFFER, depthStencilBuffer_);
  f.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);

  f.genFramebuffers(1, &framebuffer_);
  f.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer_);
  // Attached twice rather than as GL_DEPTH_STENCIL_ATTACHMENT, which the EXT path lacks.
  f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            depthStencilBuffer_);
  f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            depthStencilBuffer_);
  const GLenum status = f.checkFramebufferStatus(GL_FRAMEBUFFER);

  f.bindFramebuffer(GL_FRAMEBUFFER, GLuint(savedFramebuffer));
  f.bindRenderbuffer(GL_RENDERBUFFER, GLuint(savedRenderbuffer));
  // The destructor does not run for an object whose constructor throws, so the three OpenGL
  // objects are deleted here by hand.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    f.deleteFramebuffers(1, &framebuffer_);
    f.deleteRenderbuffers(1, &colourBuffer_);
    f.deleteRenderbuffers(1, &depthStencilBuffer_);
    // The prefix, at most eight digits of a 32-bit status and the terminator take 11 characters,
    // so 16 are enough.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", unsigned(status));
    throw GLError(std::string("RenderTarget: framebuffer incomplete, status ") + hex);
  }
}

// Under another context the same numbers could name that context's own objects, so nothing is
// deleted unless the serial matches.
RenderTarget::~RenderTarget() {
  if (contextSerial_ != CurrentGLContextSerial()) return;  // died with its context
  const FramebufferFunctions& f = gFbo;
  f.deleteFramebuffers(1, &framebuffer_);
  f.deleteRenderbuffers(1, &colourBuffer_);
  f.deleteRenderbuffers(1, &depthStencilBuffer_);
}

void RenderTarget::Bind() {
  NESORIA_ASSERT_MSG(contextSerial_ == CurrentGLContextSerial(),
                     "RenderTarget::Bind: its context is not current");
  gFbo.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width_, height_);
}

// Binds framebuffer 0 rather than whatever was bound before Bind, and leaves the viewport at the
// target's size. Drawing to a window of another size needs its own glViewport call.
void RenderTarget::Unbind() {
  NESORIA_ASSERT_MSG(contextSerial_ == CurrentGLContextSerial(),
                     "RenderTarget::Unbind: its context is not current");
  gFbo.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

Bitmap24 RenderTarget::ReadPixels() const {
  NESORIA_ASSERT_MSG(contextSerial_ == CurrentGLContextSerial(),
                     "RenderTarget::ReadPixels: its context is not current");
  GLint savedFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  gFbo.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  GLint savedReadBuffer = GL_COLOR_ATTACHMENT0;
  // The read buffer is part of each framebuffer's own state, so it is queried after the target is
  // bound and must be restored before the caller's framebuffer is bound again.
  glGetIntegerv(GL_READ_BUFFER, &savedReadBuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  Bitmap24 bitmap = ReadPixelsTopDown(width_, height_);
  glReadBuffer(GLenum(savedReadBuffer));
  gFbo.bindFramebuffer(GL_FRAMEBUFFER, GLuint(savedFramebuffer));
  return bitmap;
}

void RenderTarget::BlitTo(RenderTarget* destination, int x, int y, int width, int height,
                          BlitFilter filter, std::optional<PixelRect> source) const {
  NESORIA_ASSERT_MSG(contextSerial_ == CurrentGLContextSerial(),
                     "RenderTarget::BlitTo: its context is not current");
  if (width <= 0 || height <= 0)
    throw std::invalid_argument("RenderTarget::BlitTo: size must be positive, got " +
                                std::to_string(width) + " x " + std::to_string(height));
  const PixelRect from = source.value_or(PixelRect{0, 0, width_, height_});
  // The far edges may touch the target's border but not pass it: on a 640 x 480 target a source 40
  // wide fits at x = 600 (600 + 40 = 640) and is refused at 601. The destination rectangle is not
  // checked against its framebuffer; OpenGL drops the pixels that fall outside.
  if (from.width <= 0 || from.height <= 0 || from.x < 0 || from.y < 0 ||
      from.x + from.width > width_ || from.y + from.height > height_)
    throw std::invalid_argument("RenderTarget::BlitTo: the source " + std::to_string(from.width) +
                                " x " + std::to_string(from.height) + " at " +
                                std::to_string(from.x) + "," + std::to_string(from.y) +
                                " is not within the target's " + std::to_string(width_) + " x " +
                                std::to_string(height_));
  // Tested before any binding changes, so a failed call leaves drawing directed where it was.
  if (!gFbo.blitFramebuffer)
    throw GLError("RenderTarget: the OpenGL context cannot blit between framebuffers");
  const GLuint to = destination ? destination->framebuffer_ : 0;
  gFbo.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  gFbo.bindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  // OpenGL takes two opposite corners, not a size: x = 10 with width 320 is passed as 10 and 330.
  // Only colour is copied, which is what permits GL_LINEAR; a blit that included depth or stencil
  // would have to use GL_NEAREST.
  gFbo.blitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, x, y, x + width,
                       y + height, GL_COLOR_BUFFER_BIT,
                       filter == BlitFilter::bfNearest ? GL_NEAREST : GL_LINEAR);
  // Reading and drawing were bound apart for the blit; this joins them on the destination. The
  // earlier binding is not restored, and the viewport is left for the caller to set.
  gFbo.bindFramebuffer(GL_FRAMEBUFFER, to);
}

// Takes the top-left pixel of the columns as the reference and counts rows downwards until one
// holds a different pixel. Pixels are compared as whole 32-bit values, so a difference in alpha
// alone also ends the count.
int RenderTarget::UniformTopRows(int x, int columns, int most, std::array<uint8_t, 4>& bgra) const {
  NESORIA_ASSERT_MSG(contextSerial_ == CurrentGLContextSerial(),
                     "RenderTarget::UniformTopRows: its context is not current");
  if (columns <= 0 || x < 0 || x + columns > width_)
    throw std::invalid_argument("RenderTarget::UniformTopRows: columns " + std::to_string(x) +
                                " to " + std::to_string(x + columns - 1) +
                                " are not within the target's " + std::to_string(width_));
  // A negative `most` becomes 0: the loop is then skipped, the result is 0 and `bgra` receives
  // four zero bytes. A value above the height becomes the height, which keeps the bands inside the
  // target.
  most = std::clamp(most, 0, height_);
  // Read in bands from the top: where the sky ends high up, little is read.
  constexpr int cBandRows = 16;
  // Sized for a full band, so 100 columns need 1600 pixels; calls with the same column count
  // allocate nothing new. As this const method writes to a shared member, two calls on one target
  // must not overlap.
  rowsRead_.resize(size_t(columns) * cBandRows);
  GLint savedFramebuffer = 0, savedAlignment = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &savedAlignment);
  // Only the read binding moves, so drawing stays directed where it was.
  gFbo.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // Pixels of 4 bytes keep each row a multiple of 4, so no padding appears. An inherited alignment
  // of 8 would stretch a row of 3 pixels from 12 to 16 bytes and break the indexing below.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  uint32_t colour = 0;
  int uniform = 0;
  bool ended = false;
  while (!ended && uniform < most) {
    const int n = std::min(cBandRows, most - uniform);
    // Bands go down from the top while OpenGL counts y from the bottom. With height 100 and `most`
    // 40, the bands start at y = 84, 68 and 60, the last one only 8 rows high.
    const int bottom = height_ - uniform - n;
    glReadPixels(x, bottom, columns, n, GL_BGRA, GL_UNSIGNED_BYTE, rowsRead_.data());
    // Taken from the first band only: a further band is read only if all rows of the earlier ones
    // matched, and then uniform is no longer 0.
    if (uniform == 0) colour = rowsRead_[size_t(n - 1) * size_t(columns)];  // the top-left
    // OpenGL gives the bottom row first: the top row of the band is the last.
    for (int row = n - 1; row >= 0 && !ended; --row) {
      const uint32_t* p = rowsRead_.data() + size_t(row) * size_t(columns);
      // One differing pixel ends both loops without counting its row. If the fourth row down in
      // the second band differs, the result is 16 + 3 = 19.
      ended = std::any_of(p, p + columns, [colour](uint32_t c) { return c != colour; });
      if (!ended) ++uniform;
    }
  }
  glPixelStorei(GL_PACK_ALIGNMENT, savedAlignment);
  gFbo.bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(savedFramebuffer));
  // OpenGL wrote the pixel as separate bytes, so copying them in memory order gives blue, green,
  // red, alpha on any byte order.
  std::memcpy(bgra.data(), &colour, 4);
  return uniform;
}

// Also false while another context is current, where BlitTo would fail its assertion instead of
// throwing GLError.
bool RenderTarget::CanBlit() const {
  return contextSerial_ == CurrentGLContextSerial() && gFbo.blitFramebuffer;
}

Bitmap24 ReadBackBuffer(int width, int height) {
  if (width <= 0 || height <= 0)
    throw std::invalid_argument("ReadBackBuffer: size must be positive, got " +
                                std::to_string(width) + " x " + std::to_string(height));
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "ReadBackBuffer: no current OpenGL context");
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  // GL_BACK names a buffer of the window's framebuffer only; with a framebuffer object bound,
  // glReadBuffer would reject it.
  NESORIA_ASSERT_MSG(framebuffer == 0, "ReadBackBuffer: a render target is bound");
  GLint savedReadBuffer = GL_BACK;
  glGetIntegerv(GL_READ_BUFFER, &savedReadBuffer);
  glReadBuffer(GL_BACK);
  Bitmap24 bitmap = ReadPixelsTopDown(width, height);
  glReadBuffer(GLenum(savedReadBuffer));
  return bitmap;
}

}  // namespace nesoria
