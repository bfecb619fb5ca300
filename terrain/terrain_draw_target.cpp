// Where a terrain frame's graphics work goes: the OpenGL draw target.
#include "terrain/terrain_draw_target.h"

#include "platform/gl/gl.h"
#include "platform/gl/material_library.h"
#include "platform/gl/texcoord_routing.h"
#include "terrain/roam_patch.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

void GLTerrainDrawTarget::BeginFrame(TerrainRenderer& renderer, AffineVectorList& vertices,
                                     TexPointList& texCoords) {
  ownMaterialWasApplied_ = renderer.OwnMaterial().IsApplied();
  // The terrain pass: the arrays (every unit's) and the modelview matrix are saved here and
  // put back by EndFrame. Materials put back their own state as they are switched.
  savedArrays_.emplace(0, GL_CLIENT_VERTEX_ARRAY_BIT);
  terrainTransform_.emplace(GL_MODELVIEW);
  const float halfTile = float(renderer.TileSize() / 2);
  glScalef(1, 1, 1.0f / 128);
  glTranslatef(-halfTile, -halfTile, 0);
  const TexCoordRoutingScope routing;
  RouteTexCoordsToBothUnits();
  glEnableClientState(GL_VERTEX_ARRAY);
  EnableRoutedTexCoordArray();
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices.Data());
  RoutedTexCoordPointer(2, GL_FLOAT, 0, texCoords.Data());
}

void GLTerrainDrawTarget::SwitchMaterial(TerrainRenderer& renderer, const std::string& current,
                                         const std::string& next, RenderContextInfo& rci) {
  MaterialLibrary* library = renderer.MaterialLibrary();
  Material& own = renderer.OwnMaterial();
  // Only the first pass of a multi-pass material draws terrain: the others are dropped.
  if (!current.empty())
    library->UnApplyAllPasses(rci);
  else
    own.UnApplyAllPasses(rci);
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
  // The post-render handlers draw without arrays.
  const TexCoordRoutingScope routing;
  RouteTexCoordsToBothUnits();
  glDisableClientState(GL_VERTEX_ARRAY);
  DisableRoutedTexCoordArray();
}

void GLTerrainDrawTarget::EndFrame(TerrainRenderer&) {
  terrainTransform_.reset();
  savedArrays_.reset();
}

}  // namespace nesoria
