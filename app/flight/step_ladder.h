// Stepping a value along a ladder of powers of a ratio (1, r, r^2, ... and 1/r, 1/r^2, ...),
// as the mouse wheel steps the flight speed and the map's zoom: going up and down the same
// number of steps comes back exactly, and the ends of the range are reached but not passed.
#pragma once

#include <algorithm>
#include <cmath>

namespace nesoria {

// `value` (positive) moved `steps` rungs up (positive) or down, clamped to [lo, hi]. A value
// between two rungs (or clamped at an end) goes to the next rung in the direction of the step.
inline double StepOnLadder(double value, int steps, double ratio, double lo, double hi) {
  if (steps == 0) return value;
  const double rung = std::log(value) / std::log(ratio);
  const double nearest = std::round(rung);
  const double at = std::abs(rung - nearest) < 1e-6 ? nearest : rung;
  const double target = steps > 0 ? std::floor(at) + steps : std::ceil(at) + steps;
  const double stepped = target == 0 ? 1.0 : std::pow(ratio, target);
  return std::clamp(stepped, lo, hi);
}

}  // namespace nesoria
