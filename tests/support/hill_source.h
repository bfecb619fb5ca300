// A height data source of gentle hills for renderer tests: h = 1500 sin(0.05 x) cos(0.07 y)
// height units. Tiles whose XLeft is below `emptyWestOf` have no terrain, and each tile is
// given the material "m<i>_<j>" of the 64-sample block it lies in. The preparation numbered
// `failAtRequest` (from 1; 0: none) throws, as a failing generator would.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

#include "terrain/height_data_source.h"

namespace nesoria {

class HillSource : public HeightDataSource {
public:
  int32_t emptyWestOf = -1000000;
  int requests = 0;
  int failAtRequest = 0;

  static float HeightAt(double x, double y) {
    return float(1500 * std::sin(x * 0.05) * std::cos(y * 0.07));
  }
  static std::string MaterialFor(int32_t xLeft, int32_t yTop) {
    return "m" + std::to_string(xLeft >> 6) + "_" + std::to_string(yTop >> 6);
  }

  void StartPreparingData(HeightData* hd) override {
    if (++requests == failAtRequest) throw std::runtime_error("preparing a tile failed");
    if (hd->XLeft() < emptyWestOf) {
      hd->SetDataState(hdsNone);
      return;
    }
    hd->Allocate(hdtSmallInt);
    for (int y = 0; y < hd->Size(); ++y)
      for (int x = 0; x < hd->Size(); ++x)
        hd->SmallIntRaster()[y][x] =
            int16_t(std::lround(HeightAt(hd->XLeft() + x, hd->YTop() + y)));
    hd->SetMaterialName(MaterialFor(hd->XLeft(), hd->YTop()));
    hd->SetDataState(hdsReady);
  }
  ~HillSource() override { StopThread(); }
};

}  // namespace nesoria
