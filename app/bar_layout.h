// The bar's line: the camera position first, exactly as the bar has always shown it, then the
// heading, the flight speed, the land tile under the camera and the world seed, each with a
// short label. When the window is too narrow for all of them, the extra fields go from the
// right end first; the position is never dropped (only cut by the window's edge once it alone
// is too wide). The layout is a function of the width and of a text-measuring callback, so it
// is tested without ImGui.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nesoria {

struct BarFields {
  std::string position;  // "%.3f,%.3f,%.3f"; empty before the first frame: the bar stays empty
  double headingDegrees = 0;
  double speed = 0;  // frame units per second
  int32_t tileX = 0, tileZ = 0;
  int32_t seed = 0;
};

// The extra fields' texts in their order: "heading 90°", "speed 12.5", "tile -1, 0", "seed 0".
std::vector<std::string> BarExtraTexts(const BarFields& fields);

struct BarItem {
  std::string text;
  float x = 0;  // left edge, pixels from the start of the line
};

// Width in pixels of a text as the bar's font draws it.
using MeasureText = std::function<float(const std::string& text)>;

// What the bar shows on a line `width` pixels wide: the position at 0, then as many extra
// fields as fit entirely, each `gap` pixels after the one before. Nothing without a position.
std::vector<BarItem> LayOutBar(const BarFields& fields, float width, const MeasureText& measure,
                               float gap);

}  // namespace nesoria
