// The order land tiles are made in: the one under the camera first, then the rest by distance.
#include "random_landscape/land_tile_schedule.h"

#include <algorithm>
#include <cmath>

#include "platform/base/saturating_cast.h"

namespace nesoria {

bool InDisc(int64_t dx, int64_t dz, int32_t radius) {
  // Truncation widens the disc to just under radius + 1: for radius 1, offset (1, 1) at 1.41
  // counts as 1 and is in.
  if (radius < 0) return false;
  // The generation disc's own rule: the distance in single precision, truncated.
  return int64_t(std::sqrt(float(dx * dx + dz * dz))) <= radius;
}

std::vector<GridCell> LandTileOrder(double cameraX, double cameraZ, double headingX,
                                    double headingZ, int32_t radius) {
  std::vector<GridCell> cells;
  if (radius < 0) return cells;
  const int32_t cx = SaturatingFloor(cameraX), cz = SaturatingFloor(cameraZ);
  const double headingLength = std::hypot(headingX, headingZ);
  struct Keyed {
    double key;
    int32_t dx, dz;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(size_t(2 * radius + 1) * size_t(2 * radius + 1));
  for (int32_t dz = -radius; dz <= radius; ++dz)
    for (int32_t dx = -radius; dx <= radius; ++dx) {
      if (!InDisc(dx, dz, radius)) continue;
      if (dx == 0 && dz == 0) {
        keyed.push_back({-1, 0, 0});  // the camera's own cell, whatever the heading
        continue;
      }
      const double toX = double(cx) + dx + 0.5 - cameraX, toZ = double(cz) + dz + 0.5 - cameraZ;
      const double distance = std::hypot(toX, toZ);
      double key = distance;
      // A zero heading would divide by zero, so the key stays the plain distance. From (0.5, 0.5)
      // flying towards +x, cell (1, 0) gets 0.5, (0, 1) gets 1 and (-1, 0) gets 1.5.
      if (headingLength > 0 && distance > 0)
        key *= 1 - cAheadWeight * (toX * headingX + toZ * headingZ) / (distance * headingLength);
      keyed.push_back({key, dx, dz});
    }
  // Equal keys keep the scan's order, dz before dx, only because the sort is stable.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  cells.reserve(keyed.size());
  for (const Keyed& k : keyed)
    cells.push_back({cx + k.dx, cz + k.dz});
  return cells;
}

}  // namespace nesoria
