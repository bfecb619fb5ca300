// A height map source for tests: heights set by the test, the protected size and range
// reachable, and a renderer with a material library to serve.
#pragma once

#include <functional>

#include "platform/gl/material_library.h"
#include "random_landscape/custom_random_hds.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

class TestMap : public CustomRandomHDS {
public:
  using CustomRandomHDS::CustomRandomHDS;
  using CustomRandomHDS::SetSize;
  void BuildHeightField() override {}

  // Sets the height range that StandardisedHeight and the erosion rates use.
  void SetRange(float lo, float hi) {
    minHeight_ = lo;
    maxHeight_ = hi;
    rangeHeight_ = hi - lo;
  }
  // Every point (x, y) := f(x, y).
  void Fill(const std::function<float(int, int)>& f) {
    for (int x = 0; x <= Size(); ++x)
      for (int y = 0; y <= Size(); ++y)
        HeightMap()[x][y] = f(x, y);
  }
};

// A renderer of tile size 32 with a material library, as the program sets it up.
struct TestRenderer {
  MaterialLibrary library;
  TerrainRenderer renderer;
  TestRenderer() {
    renderer.SetTileSize(32);
    renderer.SetMaterialLibrary(&library);
  }
};

}  // namespace nesoria
