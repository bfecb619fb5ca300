// The help overlay (H): every key and mouse action of the window, in a panel over the view.
// Any key, or H again, closes it. The list is data, so that tests and other panels can use it;
// drawing it is ImGui code that runs inside the window's overlay frame.
#pragma once

#include <vector>

struct ImFont;

namespace nesoria {

struct HelpEntry {
  const char* input;   // "Up / Down arrow"
  const char* action;  // "fly forward / back, 10 units a second"
};

// Every key and mouse action, in the order the panel lists them.
const std::vector<HelpEntry>& HelpEntries();

// Draws the panel centred in a display of `width` x `height` pixels whose lowest
// `barHeight` pixels are the bar. Call between ImGui::NewFrame and ImGui::Render.
void DrawHelpOverlay(float width, float height, float barHeight, ImFont* font);

}  // namespace nesoria
