#include "terrain/terrain_draw_target.h"

#include "platform/gl.h"
#include "platform/material_library.h"
#include "platform/texcoord_routing.h"
#include "terrain/roam_patch.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

void GLTerrainDrawTarget::BeginFrame(TerrainRenderer& renderer, AffineVectorList& vertices,
                                     TexPointList& texCoords) {
  ownMaterialWasApplied_ = renderer.OwnMaterial().IsApplied();
  const float halfTile = float(renderer.TileSize() / 2);
  PushTexCoordRouting();
  RouteTexCoordsToBothUnits();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glScalef(1, 1, 1.0f / 128);
  glTranslatef(-halfTile, -halfTile, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  EnableRoutedTexCoordArray();
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices.Data());
  RoutedTexCoordPointer(2, GL_FLOAT, 0, texCoords.Data());
  PopTexCoordRouting();
}

void GLTerrainDrawTarget::SwitchMaterial(TerrainRenderer& renderer, const std::string& current,
                                         const std::string& next, RenderContextInfo& rci) {
  MaterialLibrary* library = renderer.MaterialLibrary();
  Material& own = renderer.OwnMaterial();
  if (!current.empty()) {
    while (library->UnApplyMaterial(rci)) {
    }
  } else if (own.IsApplied()) {
    while (own.UnApply(rci)) {
    }
  }
  if (!next.empty())
    library->ApplyMaterial(next, rci);
  else if (ownMaterialWasApplied_ && !own.IsApplied())
    own.Apply(rci);
}

void GLTerrainDrawTarget::DrawPatch(ROAMPatch& patch, AffineVectorList& vertices,
                                    IntegerList& indices, TexPointList& texCoords) {
  patch.Render(vertices, indices, texCoords);
}

void GLTerrainDrawTarget::EndPatches(TerrainRenderer&) {
  PushTexCoordRouting();
  RouteTexCoordsToBothUnits();
  glDisableClientState(GL_VERTEX_ARRAY);
  DisableRoutedTexCoordArray();
  PopTexCoordRouting();
}

void GLTerrainDrawTarget::EndFrame(TerrainRenderer&) {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace nesoria
