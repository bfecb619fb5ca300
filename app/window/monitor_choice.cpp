// Which monitor a window is on: the one holding the largest part of it.
#include "app/window/monitor_choice.h"

#include <algorithm>
#include <cstdint>

namespace nesoria {

int MonitorUnder(const ScreenRect& window, const std::vector<ScreenRect>& monitors) {
  if (monitors.empty()) return -1;
  int best = 0;
  int64_t bestArea = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const ScreenRect& m = monitors[i];
    const int64_t w =
        int64_t(std::min(window.x + window.width, m.x + m.width)) - std::max(window.x, m.x);
    const int64_t h =
        int64_t(std::min(window.y + window.height, m.y + m.height)) - std::max(window.y, m.y);
    // Both sides must be positive: -10 by -20 would otherwise score 200.
    const int64_t area = w > 0 && h > 0 ? w * h : 0;
    // On a tie the earlier monitor stays.
    if (area > bestArea) {
      bestArea = area;
      best = int(i);
    }
  }
  return best;
}

}  // namespace nesoria
