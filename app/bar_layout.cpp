/*
 * Turns the bar's fields into short texts and places them from left to right in one pass, where
 * the right edge of the last text placed gives the next one its x.
 */
#include "app/bar_layout.h"

#include <cmath>
#include <cstdio>

namespace nesoria {

std::vector<std::string> BarExtraTexts(const BarFields& f) {
  // Whole degrees, 0 to 359: 359.6 is shown as 0, not 360.
  long heading = std::lround(f.headingDegrees) % 360;
  // The remainder keeps the sign: -90.2 rounds to -90 and becomes 270.
  if (heading < 0) heading += 360;
  char text[4][64];
  std::snprintf(text[0], sizeof text[0], "heading %ld\xC2\xB0", heading);
  std::snprintf(text[1], sizeof text[1], "speed %.1f", f.speed);
  std::snprintf(text[2], sizeof text[2], "tile %d, %d", int(f.tileX), int(f.tileZ));
  std::snprintf(text[3], sizeof text[3], "seed %d", int(f.seed));
  return {text[0], text[1], text[2], text[3]};
}

std::vector<BarItem> LayOutBar(const BarFields& fields, float width, const MeasureText& measure,
                               float gap) {
  std::vector<BarItem> items;
  if (fields.position.empty()) return items;
  items.push_back({fields.position, 0});
  float end = measure(fields.position);
  for (std::string& text : BarExtraTexts(fields)) {
    const float x = end + gap;
    const float w = measure(text);
    // Ending exactly at the width still fits: x 110 and w 90 in a width of 200.
    if (x + w > width) break;  // this one and all after it are dropped
    items.push_back({std::move(text), x});
    end = x + w;
  }
  return items;
}

}  // namespace nesoria
