// The status line of the window's caption, formatted exactly as the program has always shown
// it. The bar's camera position is app/flight/position_text.h.
#pragma once

#include <cstdint>
#include <string>

namespace nesoria {

// "%.1f FPS - %d  %s: %d%%" (two blanks after the triangle count).
std::string FormatStatusLine(double framesPerSecond, int32_t triangles, const std::string& task,
                             int32_t taskProgress);

}  // namespace nesoria
