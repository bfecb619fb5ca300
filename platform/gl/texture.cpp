// A 2D texture that keeps its image and makes its OpenGL texture when first bound.
#include "platform/gl/texture.h"

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/assertion.h"

namespace nesoria {

namespace {

// Module state: OpenGL textures made and not yet freed, and images uploaded, across all
// Texture objects (main thread only, as every OpenGL call).
int gLiveHandles = 0;
int64_t gUploads = 0;

GLint WrapS(TextureWrap w) {
  return w == TextureWrap::twBoth || w == TextureWrap::twHorizontal ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

GLint WrapT(TextureWrap w) {
  return w == TextureWrap::twBoth || w == TextureWrap::twVertical ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

// OpenGL's minification filters, in the order of TextureMinFilter.
constexpr GLint cMinFilters[] = {GL_NEAREST,
                                 GL_LINEAR,
                                 GL_NEAREST_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_NEAREST,
                                 GL_NEAREST_MIPMAP_LINEAR,
                                 GL_LINEAR_MIPMAP_LINEAR};

}  // namespace

Texture::~Texture() { DestroyHandle(); }

int Texture::LiveHandleCount() { return gLiveHandles; }

int64_t Texture::UploadCount() { return gUploads; }

void Texture::SetImage(const Bitmap24& image) {
  DestroyHandle();
  image_ = image;
}

void Texture::SetImage(Bitmap24&& image) {
  DestroyHandle();
  image_ = std::move(image);
}

void Texture::Clear() {
  DestroyHandle();
  image_ = Bitmap24();
}

void Texture::Bind() {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "Texture::Bind: no current OpenGL context");
  NESORIA_ASSERT_MSG(HasImage(), "Texture::Bind: the texture has no image");
  if (handle_ != 0 && contextSerial_ != CurrentGLContextSerial()) DestroyHandle();
  if (handle_ == 0) {
    Upload();
  } else {
    glBindTexture(GL_TEXTURE_2D, handle_);
    if (appliedWrap_ != wrap_) ApplyWrap();
    if (appliedMinFilter_ != minFilter_) ApplyMinFilter();
  }
}

void Texture::Prepare() {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "Texture::Prepare: no current OpenGL context");
  NESORIA_ASSERT_MSG(HasImage(), "Texture::Prepare: the texture has no image");
  if (handle_ != 0 && contextSerial_ == CurrentGLContextSerial()) return;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  Bind();
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

void Texture::Upload() {
  glGenTextures(1, &handle_);
  contextSerial_ = CurrentGLContextSerial();
  ++gLiveHandles;
  ++gUploads;
  glBindTexture(GL_TEXTURE_2D, handle_);
  ApplyWrap();
  ApplyMinFilter();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Automatic mipmap generation (OpenGL 1.4) keeps the upload in one call on any context.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);

  // OpenGL's first row is t = 0, the bottom of the picture; the bitmap's first row is its top.
  const int w = image_.Width(), h = image_.Height();
  std::vector<uint8_t> rows(image_.Bytes().size());
  for (int y = 0; y < h; ++y)
    std::memcpy(rows.data() + size_t(h - 1 - y) * image_.RowBytes(), image_.ScanLine(y),
                image_.RowBytes());

  GLint savedAlignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of 3-byte pixels are not padded
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_BGR, GL_UNSIGNED_BYTE, rows.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
}

void Texture::ApplyWrap() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapS(wrap_));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapT(wrap_));
  appliedWrap_ = wrap_;
}

void Texture::SetMinFilter(TextureMinFilter filter) {
  const auto index = size_t(filter);
  if (index >= std::size(cMinFilters))
    throw std::invalid_argument("Texture::SetMinFilter: no such minification filter: " +
                                std::to_string(index));
  minFilter_ = filter;
}

void Texture::ApplyMinFilter() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, cMinFilters[size_t(minFilter_)]);
  appliedMinFilter_ = minFilter_;
}

void Texture::DestroyHandle() {
  if (handle_ == 0) return;
  if (contextSerial_ == CurrentGLContextSerial()) glDeleteTextures(1, &handle_);
  handle_ = 0;
  contextSerial_ = 0;
  --gLiveHandles;
}

}  // namespace nesoria
