// The order in which the land tiles around a moving camera are made off the frame: the tile
// under the camera always first, then the rest of a disc of cells by their distance from the
// camera, where a cell ahead of the flight counts as nearer than one behind. Pure geometry:
// what is held, being made or open sea is for the caller to skip.
#pragma once

#include <cstdint>
#include <vector>

namespace nesoria {

struct GridCell {
  int32_t x = 0;
  int32_t z = 0;
  bool operator==(const GridCell&) const = default;
};

// How much nearer a cell straight ahead counts (and farther one straight behind): its distance
// is scaled by 1 - cAheadWeight x cos(angle to the heading).
inline constexpr double cAheadWeight = 0.5;

// The cells of the disc of `radius` land tiles around the camera's cell (every offset (dx, dz)
// with Trunc(sqrt(dx^2 + dz^2)) <= radius, the centre included; none for a negative radius),
// in the order to make them. (cameraX, cameraZ) is the camera's position in land tiles (cell
// (x, z) spans x..x+1 and z..z+1); (headingX, headingZ) the way it flies in the same axes, any
// length (zero: no preference, nearest first). Ties go to the smaller dz, then dx.
std::vector<GridCell> LandTileOrder(double cameraX, double cameraZ, double headingX,
                                    double headingZ, int32_t radius);

// Whether offset (dx, dz) lies in the disc of `radius` land tiles (as LandTileOrder counts it).
bool InDisc(int64_t dx, int64_t dz, int32_t radius);

}  // namespace nesoria
