// What one frame of the loop took and did (app/run/frame_loop.h runs the frames): what the
// frames' record, the measurements and the frame budget are told of each.
#pragma once

#include <cstdint>

namespace nesoria {

// What one frame of the loop took and did, told once it is shown.
struct FrameReport {
  // From the tick's start until the picture was done: through the swap, or, where the swap
  // waits for the display's vertical sync, until the drawing had finished before it.
  double ms = 0;
  bool ringMade = false;   // a ring of land tiles took the frame
  bool viewDrawn = false;  // the 3D view was drawn (not only the waiting message)
  int64_t landTilesMade = 0;
  int64_t texturesUploaded = 0;
};

}  // namespace nesoria
