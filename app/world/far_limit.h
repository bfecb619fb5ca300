// How far from the origin the camera may be placed (--start, a move by the map), in frame
// units on each ground axis. Positions, the camera's and the terrain's, are single precision
// all the way to the screen; far out, the camera's position and the view matrix round to
// steps large enough that the ground, flown over smoothly, moves by uneven jumps from one
// frame to the next. Within this limit the frame-to-frame jump stays below half a pixel in
// the closest view the controls allow (camera at its lowest, one unit above flat ground,
// looking 45 degrees down, 626 x 488 pixels at 60 degrees); twice as far it is no longer.
// tests/app/far_limit_test.cpp measures it.
#pragma once

namespace nesoria {

inline constexpr float cFarthestPosition = 4096.0f;

}  // namespace nesoria
