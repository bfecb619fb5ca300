// A 2D texture that keeps its own copy of its image and makes the OpenGL texture from it only
// when first bound, so textures can be created and filled without a context (land tiles are
// textured long before they are drawn). Freeing the OpenGL texture keeps the image, and the
// next bind uploads it again. A process-wide count of the OpenGL textures alive lets soak
// tests check that none leak.
#pragma once

#include <cstdint>

#include "platform/gl/gl.h"
#include "platform/image/bitmap.h"

namespace nesoria {

// Which texture coordinates repeat; the others clamp to the edge texels.
enum class TextureWrap { twBoth, twNone, twVertical, twHorizontal };

// How a texel is chosen where the texture is drawn smaller than its image, as OpenGL's
// minification filters: nearest texel or bilinear, within the base image only or within the
// nearest mipmap level, or blended between the two nearest levels.
enum class TextureMinFilter {
  tmfNearest,
  tmfLinear,
  tmfNearestMipmapNearest,
  tmfLinearMipmapNearest,
  tmfNearestMipmapLinear,
  tmfLinearMipmapLinear,
};

class Texture {
public:
  Texture() = default;
  // Frees the OpenGL texture if it has one.
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Replaces the image by a copy of `image` and frees the OpenGL texture made from the old
  // one. An empty image leaves the texture without image.
  void SetImage(const Bitmap24& image);
  void SetImage(Bitmap24&& image);  // the same, taking the image without a copy
  const Bitmap24& Image() const { return image_; }
  bool HasImage() const { return !image_.Empty(); }
  // Drops the image and the OpenGL texture.
  void Clear();

  TextureWrap Wrap() const { return wrap_; }
  void SetWrap(TextureWrap wrap) { wrap_ = wrap; }
  // Bilinear within the nearest mipmap level by default: on a software rasterizer, blending
  // two levels per texel (tmfLinearMipmapLinear) costs about a quarter of a frame and shows
  // no difference at flying height. A change takes effect at the next Bind; a value outside
  // the enumeration throws std::invalid_argument.
  TextureMinFilter MinFilter() const { return minFilter_; }
  void SetMinFilter(TextureMinFilter filter);

  // Binds the texture to GL_TEXTURE_2D of the active unit, uploading the image first if the
  // current context has no texture made from it: mipmapped, with the minification filter
  // MinFilter() and linear magnification, the image's top row at t = 1. Requires an image
  // and a current context (AssertionFailure otherwise).
  void Bind();
  // Uploads the image now if the current context has no texture made from it, leaving the
  // texture bound to GL_TEXTURE_2D as it was: for uploading outside a frame's drawing.
  // Requires an image and a current context (AssertionFailure otherwise).
  void Prepare();
  // OpenGL name of the uploaded texture, 0 when there is none.
  GLuint Handle() const { return handle_; }
  // Frees the OpenGL texture (if it belongs to the current context; a texture of a destroyed
  // context is only forgotten). The image stays.
  void DestroyHandle();

  // OpenGL textures made by Texture objects and not freed yet, over the whole process.
  static int LiveHandleCount();
  // Images uploaded by Texture objects so far, over the whole process (the difference over a
  // frame is what that frame uploaded).
  static int64_t UploadCount();

private:
  void Upload();
  void ApplyWrap();
  void ApplyMinFilter();

  Bitmap24 image_;
  TextureWrap wrap_ = TextureWrap::twBoth;
  GLuint handle_ = 0;
  uint64_t contextSerial_ = 0;  // context the handle belongs to
  TextureWrap appliedWrap_ = TextureWrap::twBoth;
  TextureMinFilter minFilter_ = TextureMinFilter::tmfLinearMipmapNearest;
  TextureMinFilter appliedMinFilter_ = TextureMinFilter::tmfLinearMipmapNearest;
};

}  // namespace nesoria
