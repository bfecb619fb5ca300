// The help overlay (H): every key and mouse action of the window, as the table of keys
// (app/keys/key_table.h) lists them, in a panel over the view. Any key, or H again, closes
// it. Drawing it is ImGui code that runs inside the window's overlay frame.
#pragma once

struct ImFont;

namespace nesoria {

// Draws the panel centred in a display of `width` x `height` pixels whose lowest
// `barHeight` pixels are the bar. Call between ImGui::NewFrame and ImGui::Render.
void DrawHelpOverlay(float width, float height, float barHeight, ImFont* font);

}  // namespace nesoria
