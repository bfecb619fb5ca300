// The near field's fade into the far field: see near_field_fade.h.
#include "random_landscape/near_field_fade.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nesoria {

namespace {

// Texels along the depth: the fade's stretch takes a quarter of them or more, so its alpha
// steps by at most 1/64.
constexpr int32_t cDepthTexels = 256;

}  // namespace

float NearFieldFadeAlpha(float depth, float from, float to) {
  if (!(to > from)) return 1;
  return std::clamp((to - depth) / (to - from), 0.0f, 1.0f);
}

NearFieldFade::~NearFieldFade() {
  if (texture_ && CurrentGLContextSerial() == textureContext_) glDeleteTextures(1, &texture_);
}

void NearFieldFade::BindFadeTexture() {
  const bool made = texture_ && CurrentGLContextSerial() == textureContext_;
  if (made) {
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (madeFrom_ == from_ && madeTo_ == to_) return;
  }
  // Row 0: the sea floor, drawn only before the fade begins; row 1: land and sea, fading.
  std::array<uint8_t, 2 * cDepthTexels> alpha{};
  for (int32_t i = 0; i < cDepthTexels; ++i) {
    const float depth = (float(i) + 0.5f) / float(cDepthTexels) * to_;
    const float a = NearFieldFadeAlpha(depth, from_, to_);
    alpha[size_t(i)] = a >= 1 ? 255 : 0;
    alpha[size_t(cDepthTexels + i)] = uint8_t(std::lround(a * 255));
  }
  if (!made) {
    glGenTextures(1, &texture_);
    textureContext_ = CurrentGLContextSerial();
    glBindTexture(GL_TEXTURE_2D, texture_);
  }
  madeFrom_ = from_;
  madeTo_ = to_;
  GLint unpack = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, cDepthTexels, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               alpha.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void NearFieldFade::BeginFrame(TerrainRenderer& renderer, AffineVectorList& vertices,
                               TexPointList& texCoords) {
  gl_.BeginFrame(renderer, vertices, texCoords);
  if (!(to_ > from_) || !HasMultitexture()) return;
  saved_.emplace(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
  ActiveTexture(GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitTexture_);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &unitMode_);
  BindFadeTexture();
  // The colour passes unchanged, the alpha is multiplied by the fade's.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // s: the eye depth over the near field's end (the plane given in eye coordinates).
  {
    const GLMatrixScope eye(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat depthPlane[4] = {0, 0, -1 / to_, 0};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGenfv(GL_S, GL_EYE_PLANE, depthPlane);
  }
  // t: 1/2 at the sea's lowest point, below it less (the floor row), above more.
  const float floor = seaFloorBelow_ ? seaFloorBelow_() : 0;
  const GLfloat heightPlane[4] = {0, 0, 1, 0.5f - floor};
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_T, GL_OBJECT_PLANE, heightPlane);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_2D);
  ActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void NearFieldFade::SwitchMaterial(TerrainRenderer& renderer, const std::string& current,
                                   const std::string& next, RenderContextInfo& rci) {
  gl_.SwitchMaterial(renderer, current, next, rci);
  if (!saved_) return;
  // An opaque material turns blending off as it is applied.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void NearFieldFade::DrawPatch(ROAMPatch& patch, AffineVectorList& vertices, IntegerList& indices,
                              TexPointList& texCoords) {
  gl_.DrawPatch(patch, vertices, indices, texCoords);
}

void NearFieldFade::EndPatches(TerrainRenderer& renderer) { gl_.EndPatches(renderer); }

void NearFieldFade::EndFrame(TerrainRenderer& renderer) {
  if (saved_) {
    ActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, GLuint(unitTexture_));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, unitMode_);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    ActiveTexture(GL_TEXTURE0);
    saved_.reset();  // the enables of both units and the blend function
  }
  gl_.EndFrame(renderer);
}

}  // namespace nesoria
