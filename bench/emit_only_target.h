// The renderer's draw target for benchmarks: patches are emitted into the shared buffers
// exactly as for drawing (a full-resolution strip once, as its display list is compiled
// once), and only the draw calls themselves are skipped.
#pragma once

#include <set>
#include <string>

#include "terrain/roam_patch.h"
#include "terrain/terrain_draw_target.h"

namespace nesoria {

class EmitOnlyTarget : public TerrainDrawTarget {
public:
  // Patches drawn in the current frame.
  int64_t drawnPatches = 0;

  void BeginFrame(TerrainRenderer&, AffineVectorList&, TexPointList&) override { drawnPatches = 0; }
  void SwitchMaterial(TerrainRenderer&, const std::string&, const std::string&,
                      RenderContextInfo&) override {}
  void DrawPatch(ROAMPatch& patch, AffineVectorList& v, IntegerList& i, TexPointList& t) override {
    ++drawnPatches;
    if (!patch.HighRes())
      patch.EmitROAM(v, i, t);
    else if (compiled_.insert(&patch).second)
      patch.EmitStrip(v, i, t);
  }
  void EndPatches(TerrainRenderer&) override {}
  void EndFrame(TerrainRenderer&) override {}

private:
  std::set<ROAMPatch*> compiled_;  // stands in for the display lists
};

}  // namespace nesoria
