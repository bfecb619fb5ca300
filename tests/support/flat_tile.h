// A land tile of one height everywhere, for landscape tests: Build sets its size and height
// (the generator's own height field is left out).
#pragma once

#include <cstdint>

#include "random_landscape/custom_random_hds.h"

namespace nesoria {

class FlatTile : public CustomRandomHDS {
public:
  explicit FlatTile(Component* owner = nullptr) : CustomRandomHDS(owner, AsSlave) {}
  void Build(int32_t size, float height) {
    SetSize(size);
    for (int x = 0; x <= size; ++x)
      for (int y = 0; y <= size; ++y)
        height_[x][y] = height;
    minHeight_ = maxHeight_ = height;
  }
  void BuildHeightField() override {}
};

}  // namespace nesoria
