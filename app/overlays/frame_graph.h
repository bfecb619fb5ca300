// The frame-time graph (G): the frames of the last seconds as a line, newest at the right,
// over a line at the display's refresh period, in a small box at the view's top-left corner.
// The box's scale runs from 0 to twice the period, so the period's line lies at half height
// and a frame that missed it stands above; longer frames stand at the top. The layout is a
// function, tested without ImGui; DrawFrameGraph draws it.
#pragma once

#include <optional>

struct ImFont;

namespace nesoria {

class FrameTimes;

struct GraphPoint {
  float x = 0, y = 0;  // pixels from the box's top-left corner
};

// Where a frame done at `endSeconds` that took `ms` lies in a box of `width` x `height`: x by
// how long before `nowSeconds` it was done (the box spans `spanSeconds`, now at the right
// edge), y by its time on a scale of 0 (bottom) to `scaleMs` (top), clamped to the box.
// Nothing for a frame done more than `spanSeconds` before now.
std::optional<GraphPoint> FrameGraphPoint(double endSeconds, double ms, double nowSeconds,
                                          double spanSeconds, double scaleMs, float width,
                                          float height);

// Draws the graph of `times` against `periodMs` (the refresh period). Call between
// ImGui::NewFrame and ImGui::Render.
void DrawFrameGraph(const FrameTimes& times, double periodMs, ImFont* font);

}  // namespace nesoria
