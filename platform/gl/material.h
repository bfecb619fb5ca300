// What a surface looks like when drawn with lighting off: a front emission colour that becomes
// the current colour, an optional texture that modulates it (and any per-vertex colours drawn
// later), and a blending mode. Apply saves the OpenGL state it is about to change and sets
// it; UnApply puts back exactly that state, so materials can be switched freely inside a frame
// that other code has set up.
#pragma once

#include <string>
#include <utility>

#include "platform/gl/texture.h"
#include "platform/image/bitmap.h"
#include "platform/math/vector_types.h"

namespace nesoria {

struct RenderContextInfo;

enum class BlendingMode {
  bmOpaque,        // blending off
  bmTransparency,  // source alpha over the destination: GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
};

class Material {
public:
  Material() = default;
  virtual ~Material() = default;
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Colour (r, g, b, a) drawn with; opaque black by default. Non-finite components throw
  // std::invalid_argument.
  Vector4f FrontEmission() const { return frontEmission_; }
  void SetFrontEmission(Vector4f colour);

  // The texture image: the material keeps its own copy and uploads it on the first Apply,
  // never earlier, so setting it needs no OpenGL context. An empty image removes the texture.
  void SetTextureImage(const Bitmap24& image) { texture_.SetImage(image); }
  void SetTextureImage(Bitmap24&& image) { texture_.SetImage(std::move(image)); }
  bool HasTexture() const { return texture_.HasImage(); }
  const Bitmap24& TextureImage() const { return texture_.Image(); }
  // Uploads the texture now, if it has one and it is not uploaded to the current context
  // (Texture::Prepare), so that the first Apply costs no upload. Requires a current context.
  void PrepareTexture() {
    if (texture_.HasImage()) texture_.Prepare();
  }
  // OpenGL name of the uploaded texture, 0 before the first Apply or after DestroyHandles.
  GLuint TextureHandle() const { return texture_.Handle(); }
  TextureWrap Wrap() const { return texture_.Wrap(); }
  void SetWrap(TextureWrap wrap) { texture_.SetWrap(wrap); }
  // The texture's minification filter (Texture::MinFilter).
  TextureMinFilter MinFilter() const { return texture_.MinFilter(); }
  void SetMinFilter(TextureMinFilter filter) { texture_.SetMinFilter(filter); }

  BlendingMode Blending() const { return blending_; }
  void SetBlending(BlendingMode mode) { blending_ = mode; }

  // Name of a library material this one refers to; only stored here (users resolve it).
  const std::string& LibMaterialName() const { return libMaterialName_; }
  void SetLibMaterialName(const std::string& name) { libMaterialName_ = name; }

  // Makes the material current on texture unit 0: current colour = front emission; 2D
  // texturing on with this texture bound and GL_MODULATE, or off without a texture; blending
  // as the mode says. Requires a current context and the material not applied already
  // (AssertionFailure otherwise).
  virtual void Apply(RenderContextInfo& rci);
  // Restores the state Apply changed. Returns true when the material wants the geometry drawn
  // again (another pass; Apply has then been done again): a plain material never does.
  // Requires the material applied (AssertionFailure otherwise).
  virtual bool UnApply(RenderContextInfo& rci);
  // Restores the state Apply changed and drops the passes still to come, so nothing is
  // applied again: for leaving a drawing early. Does nothing when the material is not applied.
  virtual void UnApplyAllPasses(RenderContextInfo& rci);
  bool IsApplied() const { return applied_; }

  // Frees the OpenGL texture; the next Apply uploads it again from the kept image.
  void DestroyHandles() { texture_.DestroyHandle(); }

private:
  // OpenGL state that Apply changes, saved for UnApply.
  struct SavedState {
    bool switchedUnit = false;  // whether the active texture unit was moved to 0
    GLint activeTexture = GL_TEXTURE0;
    GLfloat colour[4] = {1, 1, 1, 1};
    GLboolean texture2D = GL_FALSE;
    GLint boundTexture = 0;
    GLint textureEnvMode = GL_MODULATE;
    GLboolean blend = GL_FALSE;
    GLint blendSrc = GL_ONE;
    GLint blendDst = GL_ZERO;
  };

  Vector4f frontEmission_{0, 0, 0, 1};
  Texture texture_;
  BlendingMode blending_ = BlendingMode::bmOpaque;
  std::string libMaterialName_;
  SavedState saved_;
  bool applied_ = false;
};

// A material applied for a scope of drawing, taken off at the scope's end whatever passes it
// still wanted, also when the drawing throws:
//
//   ScopedMaterial material(object.OwnMaterial(), rci);
//   do { Draw(); } while (material.NextPass());
class ScopedMaterial {
public:
  ScopedMaterial(Material& material, RenderContextInfo& rci) : material_(material), rci_(rci) {
    material.Apply(rci);
  }
  ~ScopedMaterial() { material_.UnApplyAllPasses(rci_); }
  ScopedMaterial(const ScopedMaterial&) = delete;
  ScopedMaterial& operator=(const ScopedMaterial&) = delete;

  // Ends a pass (UnApply): true when the material has been applied again for another one.
  bool NextPass() { return material_.UnApply(rci_); }

private:
  Material& material_;
  RenderContextInfo& rci_;
};

}  // namespace nesoria
