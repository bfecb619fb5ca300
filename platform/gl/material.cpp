// A material: front emission colour, texture and blending, applied and put back exactly.
#include "platform/gl/material.h"

#include <cmath>
#include <stdexcept>

#include "platform/base/assertion.h"
#include "platform/gl/gl.h"

namespace nesoria {

void Material::SetFrontEmission(Vector4f c) {
  // Checked before the assignment, so a rejected colour leaves the previous one in place.
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w))
    throw std::invalid_argument("Material::SetFrontEmission: non-finite colour component");
  frontEmission_ = c;
}

void Material::Apply(RenderContextInfo&) {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "Material::Apply: no current OpenGL context");
  // There is one SavedState: a second Apply would overwrite the caller's state with the material's
  // own.
  NESORIA_ASSERT_MSG(!applied_, "Material::Apply: the material is already applied");
  SavedState& s = saved_;

  // Save everything set below.
  s.switchedUnit = HasMultitexture();
  // Texture enable, binding and environment belong to the active unit, so unit 0 is selected
  // before they are read.
  if (s.switchedUnit) {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    ActiveTexture(GL_TEXTURE0);
  }
  glGetFloatv(GL_CURRENT_COLOR, s.colour);
  s.texture2D = glIsEnabled(GL_TEXTURE_2D);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.textureEnvMode);
  s.blend = glIsEnabled(GL_BLEND);
  glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
  glGetIntegerv(GL_BLEND_DST, &s.blendDst);

  // Set.
  glColor4f(frontEmission_.x, frontEmission_.y, frontEmission_.z, frontEmission_.w);
  if (texture_.HasImage()) {
    glEnable(GL_TEXTURE_2D);
    texture_.Bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  // With alpha 0.25 a pixel becomes a quarter source colour and three quarters what was there.
  if (blending_ == BlendingMode::bmTransparency) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  // The caller's unit becomes active again for the drawing, while the material's texture stays on
  // unit 0.
  if (s.switchedUnit) ActiveTexture(GLenum(s.activeTexture));
  applied_ = true;
}

bool Material::UnApply(RenderContextInfo&) {
  NESORIA_ASSERT_MSG(applied_, "Material::UnApply: the material is not applied");
  const SavedState& s = saved_;

  // Restore what Apply saved, on the unit Apply worked on.
  if (s.switchedUnit) ActiveTexture(GL_TEXTURE0);
  glColor4fv(s.colour);
  if (s.texture2D)
    glEnable(GL_TEXTURE_2D);
  else
    glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, GLuint(s.boundTexture));
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.textureEnvMode);
  if (s.blend)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  glBlendFunc(GLenum(s.blendSrc), GLenum(s.blendDst));
  // Comes after the texture calls above, which must still reach unit 0.
  if (s.switchedUnit) ActiveTexture(GLenum(s.activeTexture));
  applied_ = false;
  // No further pass, so a NextPass loop ends after drawing once.
  return false;
}

void Material::UnApplyAllPasses(RenderContextInfo& rci) {
  // The qualified call bypasses virtual dispatch: an override of UnApply that would apply another
  // pass does not run.
  if (applied_) Material::UnApply(rci);
}

}  // namespace nesoria
