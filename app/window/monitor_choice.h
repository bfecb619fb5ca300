// Which monitor a window is on: the one holding the largest part of it. Full screen (F11)
// fills that monitor, and frames are paced to its refresh rate.
#pragma once

#include <vector>

namespace nesoria {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Index into `monitors` of the one that holds the largest part of `window`; the first one
// (the primary) when the window lies on none of them; -1 when there are no monitors.
int MonitorUnder(const ScreenRect& window, const std::vector<ScreenRect>& monitors);

}  // namespace nesoria
