// A height data source of flat ground at height 0: every tile a request asks for is filled
// with 16-bit zeros at once. For renderer tests (a ray onto level ground), and for benchmarks
// of the tile cache, where it costs what a real provider's tile costs in allocation and writes
// without any generation work.
#pragma once

#include <algorithm>
#include <cstdint>

#include "terrain/height_data_source.h"

namespace nesoria {

class FlatSource : public HeightDataSource {
public:
  void StartPreparingData(HeightData* hd) override {
    hd->Allocate(hdtSmallInt);
    std::fill_n(hd->SmallIntData(), hd->Size() * hd->Size(), int16_t(0));
    hd->SetDataState(hdsReady);
  }
  ~FlatSource() override { StopThread(); }
};

}  // namespace nesoria
