// Erosion and sea levelling of a height map, in place: rain drops that wear their paths and
// fill the pits they end in, a weighted smoothing by life, beaches flattened around the
// sea level, and the sea floor pressed into a thin layer under the surface. No pass draws
// random numbers. Expressions are evaluated in double and rounded to single when stored.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/jobs/message_pump.h"
#include "random_landscape/custom_random_hds.h"

namespace nesoria {

void CustomRandomHDS::DoErosionByRain() {
  task_ = cTaskRainErosion;
  taskProgress_ = 0;
  const int32_t s = size_;
  if (s < 1 || height_.Width() != s + 1) return;
  const int32_t stride = s + 1;
  const float seaLevel = sea_.level;     // internal units, against heights
  const float seaProperty = SeaLevel();  // property units, against standardised heights
  const double erosion = 0.001 * double(erosion_.rain.ErosionRate) * double(rangeHeight_);
  const double deposit = 0.001 * double(erosion_.rain.DepositRate) * double(rangeHeight_);

  // Standardised heights of every point, kept up to date as drops change heights: the
  // drops read eight of them per step.
  std::vector<float> standard(size_t(stride) * size_t(stride));
  for (int32_t x = 0; x <= s; ++x)
    for (int32_t y = 0; y <= s; ++y)
      standard[size_t(x) * stride + y] = Standardise(height_[x][y], minHeight_, rangeHeight_);
  const auto set = [&](int32_t x, int32_t y, float h) {
    height_[x][y] = h;
    standard[size_t(x) * stride + y] = Standardise(h, minHeight_, rangeHeight_);
  };
  // Neighbours wrap with period S whatever the constraint: (S + v + offset) mod S for v in
  // 0 .. S and offset -1, 0, 1.
  std::vector<int32_t> wrapTable(size_t(3) * stride);
  for (int32_t v = 0; v <= s; ++v)
    for (int32_t o = -1; o <= 1; ++o)
      wrapTable[size_t(v) * 3 + (o + 1)] = (s + v + o) % s;
  const auto wrap = [&](int32_t v, int32_t o) { return wrapTable[size_t(v) * 3 + (o + 1)]; };

  // Kept across drops.
  int32_t minx = 0, miny = 0, next = 0;
  float minz = 0;
  for (int32_t y0 = 0; y0 <= s; ++y0) {
    taskProgress_ = Progress(y0, s);
    for (int32_t x0 = 0; x0 <= s; ++x0) {
      ProcessMessages();
      int32_t x = x0, y = y0;
      int32_t cx = x0, cy = y0;  // the start under the map's constraint, as GetHeight reads it
      if (cyclicClamp_)
        CyclicClamp(cx, cy);
      else
        BoundaryClamp(cx, cy);
      float z = standard[size_t(cx) * stride + cy];
      double charge = 0;  // erosion steps so far
      int32_t from = -1;  // the neighbour the drop came from
      while (height_[x][y] > seaLevel) {
        float mindz = 2147483648.0f;
        for (int32_t j = 0; j < 8; ++j) {
          if (j == from) continue;
          const int32_t x1 = wrap(x, NeighX[j]), y1 = wrap(y, NeighY[j]);
          const float z1 = standard[size_t(x1) * stride + y1];
          const float dz = float((double(z1) - double(z)) * double(NeighW[j]));
          if (dz < mindz) {  // ties keep the earlier neighbour
            minx = x1;
            miny = y1;
            minz = z1;
            mindz = dz;
            next = j;
          }
        }
        if (seaProperty >= standard[size_t(minx) * stride + miny]) break;
        if (minz >= z) {
          // A pit: fill it by what the drop carries, never above the lowest neighbour.
          set(x, y,
              float(double(height_[x][y]) + std::min(double(minz) - double(z), deposit * charge)));
          break;
        }
        set(x, y, float(double(height_[x][y]) - erosion));
        x = minx;
        y = miny;
        z = minz;
        from = (next + 4) % 8;
        charge = charge + 1;
      }
    }
  }
}

void CustomRandomHDS::DoErosionByLife() {
  task_ = cTaskLifeErosion;
  taskProgress_ = 0;
  const int32_t s = size_;
  if (s < 1 || height_.Width() != s + 1) return;
  const float robustness = erosion_.life.Robustness;
  // The weight sum is the same at every point.
  float weight = robustness;
  for (int32_t i = 0; i < 8; ++i)
    weight = weight + NeighW[i];
  const int32_t limit = InMapLimit();
  for (int32_t y = 0; y <= s; ++y) {
    taskProgress_ = Progress(y, s);
    const bool rowInside = y >= 1 && y + 1 <= limit;
    for (int32_t x = 0; x <= s; ++x) {
      ProcessMessages();
      float sum = height_[x][y] * robustness;
      if (rowInside && x >= 1 && x + 1 <= limit) {
        for (int32_t i = 0; i < 8; ++i)
          sum = float(double(sum) +
                      double(height_[x + NeighX[i]][y + NeighY[i]]) * double(NeighW[i]));
      } else {
        for (int32_t i = 0; i < 8; ++i)
          sum = float(double(sum) +
                      double(GetHeight(x + NeighX[i], y + NeighY[i])) * double(NeighW[i]));
      }
      height_[x][y] = sum / weight;
    }
  }
}

void CustomRandomHDS::DoErosionBySea() {
  const int32_t s = size_;
  if (s < 1 || height_.Width() != s + 1) return;
  const double beach = double(erosion_.sea.BeachHeight) * VerticalScalingFactor;
  const double sea = sea_.level;
  for (int32_t i = 0; i <= s; ++i) {
    float* column = height_[i];
    for (int32_t j = 0; j <= s; ++j) {
      ProcessMessages();
      const double h = column[j];
      if (beach > std::fabs(h - sea)) column[j] = float((h - sea) * 0.3 + sea);
    }
  }
}

void CustomRandomHDS::DoSea() {
  const int32_t s = size_;
  if (s < 1 || height_.Width() != s + 1) return;
  const double sea = sea_.level, transparency = sea_.transparency;
  for (int32_t i = 0; i <= s; ++i) {
    float* column = height_[i];
    for (int32_t j = 0; j <= s; ++j) {
      const double h = column[j];
      if (sea - transparency > h)
        column[j] = float(sea - 1);
      else if (h < sea)
        column[j] = float(sea - (sea - h) / transparency);
    }
  }
}

}  // namespace nesoria
