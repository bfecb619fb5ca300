// With the horizon, the near field fades out over the last stretch of its depth of view into
// the far field drawn behind it, so that a far island becomes a near one by a cross-fade and
// not by a pop of the near field's coarse bintrees at their end (which full fog used to hide).
// A draw target around the OpenGL one: the terrain and the sea drawn after it take an alpha
// that falls from 1 to 0 with the eye depth, from a second texture unit whose coordinates are
// generated from the depth and the height. The ground under the sea is left out of the stretch
// altogether: the sea is opaque there, and ground showing through the fading sea would end
// the near field in a band of sea floor.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/gl/gl.h"
#include "platform/gl/gl_state_scope.h"
#include "terrain/terrain_draw_target.h"

namespace nesoria {

// The near field's alpha at eye depth `depth` for a fade from `from` to `to` (world units):
// 1 before `from`, 0 from `to` on, linear between.
float NearFieldFadeAlpha(float depth, float from, float to);

class NearFieldFade : public TerrainDrawTarget {
public:
  NearFieldFade() = default;
  // Frees the fade's texture if its context is current.
  ~NearFieldFade() override;
  NearFieldFade(const NearFieldFade&) = delete;
  NearFieldFade& operator=(const NearFieldFade&) = delete;

  // Eye depths, world units, where the fade begins and where the near field is gone (at or
  // before its depth of view). `to` not beyond `from`: no fade, drawn as the OpenGL target
  // draws.
  void SetBand(float from, float to) {
    from_ = from;
    to_ = to;
  }
  // The sea's lowest point (internal height units, as the terrain's vertices): ground below
  // it is sea floor. Asked at each frame, as the sea's level and waves may change.
  using Level = std::function<float()>;
  void SetSeaFloorBelow(Level level) { seaFloorBelow_ = std::move(level); }

  void BeginFrame(TerrainRenderer& renderer, AffineVectorList& vertices,
                  TexPointList& texCoords) override;
  void SwitchMaterial(TerrainRenderer& renderer, const std::string& current,
                      const std::string& next, RenderContextInfo& rci) override;
  void DrawPatch(ROAMPatch& patch, AffineVectorList& vertices, IntegerList& indices,
                 TexPointList& texCoords) override;
  void EndPatches(TerrainRenderer& renderer) override;
  void EndFrame(TerrainRenderer& renderer) override;

private:
  void BindFadeTexture();

  GLTerrainDrawTarget gl_;
  float from_ = 0, to_ = 0;
  Level seaFloorBelow_;
  // The fade's alpha by depth (s) and by height (t: sea floor, else land and sea), made in
  // the context it serves.
  GLuint texture_ = 0;
  uint64_t textureContext_ = 0;
  float madeFrom_ = 0, madeTo_ = 0;  // the band it was made for
  // From BeginFrame to EndFrame while fading: the enables and the blend function as they were,
  // and the second unit's texture and mode.
  std::optional<GLStateScope> saved_;
  GLint unitTexture_ = 0, unitMode_ = GL_MODULATE;
};

}  // namespace nesoria
