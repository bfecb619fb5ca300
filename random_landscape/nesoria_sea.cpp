// Drawing the archipelago's sea after the terrain, inside the renderer's drawing frame:
// one fan per listed tile that reaches down to the sea, with the sea material applied over
// as many passes as it asks for, marking the drawn sea in the stencil buffer.
#include <cmath>
#include <vector>

#include "platform/gl/gl.h"
#include "platform/gl/gl_state_scope.h"
#include "platform/gl/material_library.h"
#include "platform/jobs/clock.h"
#include "platform/math/matrix.h"
#include "platform/scene/render_context.h"
#include "random_landscape/landscape_module.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/sea_surface.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

namespace {

using VertexFn = SeaVertex (*)(const HeightData&, int32_t, int32_t, float, const SeaSettings&);

void DrawSea(nesoria::TerrainRenderer* renderer, const std::string& materialName,
             RenderContextInfo& rci, const std::vector<HeightData*>& tiles, float t,
             const SeaSettings& sea, VertexFn vertex, float opaqueFrom, float opaqueTo) {
  // The eye in the drawing frame (shifted by half a tile), and the distances in its samples.
  SeaOpaqueFar far;
  if (renderer && opaqueTo > opaqueFrom) {
    const Vector3f eye = renderer->AbsoluteToLocal(XYZ(rci.cameraPosition));
    const Vector3f unit = TransformDirection(renderer->AbsoluteMatrix(), {1, 0, 0});
    const float worldPerSample = std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
    const float half = float(renderer->TileSize() / 2);
    if (worldPerSample > 0)
      far = {eye.x + half, eye.y + half, opaqueFrom / worldPerSample, opaqueTo / worldPerSample};
  }
  ScopedLibraryMaterial material(renderer ? renderer->MaterialLibrary() : nullptr, materialName,
                                 rci);
  do {
    // The sea pass: what it sets is saved here and put back at the end of each pass (enables,
    // blend function, stencil function, ops and mask, current colour, normal and texture
    // coordinates); the material puts back its own.
    const GLStateScope saved(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
                             GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    // The vertex alpha is the water's depth: blend so that shallow sea lets the ground show.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Every sea fragment that passes the depth test marks the stencil buffer with 1.
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilMask(0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glEnable(GL_STENCIL_TEST);
    glNormal3f(0, 0, 1);
    for (HeightData* tile : tiles) {
      if (!SeaCoversTile(*tile, sea.seaLevel)) continue;
      glBegin(GL_TRIANGLE_FAN);
      for (const auto& p : SeaFanPoints(tile->Size() - 1)) {
        SeaVertex v = vertex(*tile, p[0], p[1], t, sea);
        MakeFarSeaOpaque(v, far);
        glColor4f(v.colour.x, v.colour.y, v.colour.z, v.colour.w);
        glTexCoord2f(v.texCoord.s, v.texCoord.t);
        glVertex3f(v.position.x, v.position.y, v.position.z);
      }
      glEnd();
    }
  } while (material.NextPass());
}

// The sea's settings with the renderer's origin.
SeaSettings SeaOf(const nesoria::TerrainRenderer* renderer, SeaSettings sea) {
  if (!renderer) return sea;
  const nesoria::TerrainRenderer::GridPoint o = renderer->Origin();
  return SeaAtOrigin(sea, o.x, o.y);
}

}  // namespace

float NesoriaLandscape::SeaLowestPoint() const {
  // As the waves' vertices have it (DynamicSeaVertex).
  return InternalSeaLevel() - (seaDynamic_ ? std::fabs(waveAmplitude_) * 128 : 0.0f);
}

float NesoriaLandscape::SeaTime() const {
  if (!seaDynamic_) return StaticSeaTime(seaClock_ ? seaClock_() : GetTickCount());
  return seaClock_ ? DynamicSeaTime(seaClock_(), 0)
                   : DynamicSeaTime(GetTickCount(), LandscapeStartTime());
}

TexPoint NesoriaLandscape::SeaTexCoordsNow(double x, double y) const {
  return SeaTexCoordsAt(x, y, SeaTime(), seaDynamic_,
                        terrainRenderer_ ? terrainRenderer_->TileSize() : 32);
}

void NesoriaLandscape::fPostRenderSeaStatic(RenderContextInfo& rci,
                                            const std::vector<HeightData*>& heightDatas) {
  const float t = SeaTime();
  DrawSea(terrainRenderer_, seaMaterialName_, rci, heightDatas, t,
          SeaOf(terrainRenderer_, {sea_.level, sea_.transparency, waveAmplitude_, waveSpeed_}),
          &StaticSeaVertex, seaOpaqueFrom_, seaOpaqueTo_);
}

void NesoriaLandscape::fPostRenderSeaDynamic(RenderContextInfo& rci,
                                             const std::vector<HeightData*>& heightDatas) {
  const float t = SeaTime();
  DrawSea(terrainRenderer_, seaMaterialName_, rci, heightDatas, t,
          SeaOf(terrainRenderer_, {sea_.level, sea_.transparency, waveAmplitude_, waveSpeed_}),
          &DynamicSeaVertex, seaOpaqueFrom_, seaOpaqueTo_);
}

}  // namespace nesoria
