// The bar's line: the camera position first, exactly as the bar has always shown it, then the
// heading, the flight speed, the land tile under the camera and the world seed, each with a
// short label, and, only while the terrain is drawn below its full detail or the view below
// the window's resolution, that detail and the render scale. When
// the window is too narrow for all of them, the seed, which names the world, is the last to go,
// the detail the last but one, and of the others the rightmost goes first; the position is
// never dropped (only cut by the window's edge once it alone is too wide). The layout is a function
// of the width and of a text-measuring callback, so it is tested without ImGui; DrawBar draws it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ImFont;

namespace nesoria {

struct BarFields {
  std::string position;  // "%.3f,%.3f,%.3f"; empty before the first frame: the bar stays empty
  double headingDegrees = 0;
  double speed = 0;  // frame units per second
  int32_t tileX = 0, tileZ = 0;
  int32_t seed = 0;
  // The terrain's detail: the share of its full-resolution radius and the factor on its
  // bintrees' precision (1 and 1: the full detail).
  double detailRadius = 1;
  double detailPrecision = 1;
  // The 3D view's render scale: the share of the window's resolution it is drawn at.
  double renderScale = 1;
  bool recording = false;  // a flight is being recorded: a red marker at the bar's right end
};

// The extra fields' texts in their order: "heading 90°", "speed 12.5", "tile -1, 0", "seed 0"
// and "detail 62%" ("detail 25% coarse x1.5" with coarser bintrees, "detail 25% coarse x1.5
// scale 75%" with the view drawn smaller, "scale 50%" alone; empty at the full detail).
std::vector<std::string> BarExtraTexts(const BarFields& fields);

struct BarItem {
  std::string text;
  float x = 0;  // left edge, pixels from the start of the line
};

// Width in pixels of a text as the bar's font draws it.
using MeasureText = std::function<float(const std::string& text)>;

// What the bar shows on a line `width` pixels wide: the position at 0, then the extra fields
// that fit entirely, in their order, each `gap` pixels after the one before. The seed is taken
// first, then the heading, speed and tile for as long as they fit. Nothing without a position.
std::vector<BarItem> LayOutBar(const BarFields& fields, float width, const MeasureText& measure,
                               float gap);

// Draws the bar, grey with black text, across the bottom `barHeight` pixels of a display of
// `width` x `height`. Call between ImGui::NewFrame and ImGui::Render.
void DrawBar(const BarFields& fields, float width, float height, float barHeight, ImFont* font);

}  // namespace nesoria
