// Where a terrain frame's graphics work goes. The renderer decides what to draw (scan,
// tessellation, material order); a draw target carries it out. The OpenGL target is the
// default; tests and benchmarks install a target that only records, so whole frames run
// without a context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/gl/gl_state_scope.h"
#include "platform/math/vector_lists.h"

namespace nesoria {

class ROAMPatch;
class TerrainRenderer;
struct RenderContextInfo;

class TerrainDrawTarget {
public:
  virtual ~TerrainDrawTarget() = default;
  // Sets up the frame: modelview pushed, scaled (1, 1, 1/128) and shifted (-T/2, -T/2, 0);
  // vertex and texture coordinate arrays bound to the shared buffers and enabled. The
  // renderer calls EndFrame for every BeginFrame, also when the frame throws in between.
  virtual void BeginFrame(TerrainRenderer& renderer, AffineVectorList& vertices,
                          TexPointList& texCoords) = 0;
  // Switches from material `current` to `next` (library names; empty means the renderer's
  // own material). Only called when the two differ and a library is set.
  virtual void SwitchMaterial(TerrainRenderer& renderer, const std::string& current,
                              const std::string& next, RenderContextInfo& rci) = 0;
  // Draws one patch through the bound arrays; the patch's TriangleCount is updated.
  virtual void DrawPatch(ROAMPatch& patch, AffineVectorList& vertices, IntegerList& indices,
                         TexPointList& texCoords) = 0;
  // Turns the arrays off; the terrain transform stays for the post-render handlers.
  virtual void EndPatches(TerrainRenderer& renderer) = 0;
  // Puts back what BeginFrame changed: the modelview matrix and the arrays as they were.
  virtual void EndFrame(TerrainRenderer& renderer) = 0;
};

// Draws with OpenGL into the current context.
class GLTerrainDrawTarget : public TerrainDrawTarget {
public:
  void BeginFrame(TerrainRenderer& renderer, AffineVectorList& vertices,
                  TexPointList& texCoords) override;
  void SwitchMaterial(TerrainRenderer& renderer, const std::string& current,
                      const std::string& next, RenderContextInfo& rci) override;
  void DrawPatch(ROAMPatch& patch, AffineVectorList& vertices, IntegerList& indices,
                 TexPointList& texCoords) override;
  void EndPatches(TerrainRenderer& renderer) override;
  void EndFrame(TerrainRenderer& renderer) override;

private:
  // Whether the renderer's own material was applied when the frame began (by the scene),
  // so that it is put back exactly as found.
  bool ownMaterialWasApplied_ = false;
  // The terrain pass's saved state, from BeginFrame to EndFrame.
  std::optional<GLStateScope> savedArrays_;
  std::optional<GLMatrixScope> terrainTransform_;
};

}  // namespace nesoria
