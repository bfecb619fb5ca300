// The waiting message: "Landscape initialisation in progress. Please wait..." in lime on a
// black strip across the window, while the 3D view is hidden (the first ring of islands, a
// move across the map).
#pragma once

struct ImFont;

namespace nesoria {

inline constexpr const char* cWaitingMessage =
    "Landscape initialisation in progress. Please wait...";

// Draws the message in a display of `width` x `height` pixels, at the design's place (184
// pixels from the top of a 513 pixel window, lower in a taller one). Call between
// ImGui::NewFrame and ImGui::Render.
void DrawWaitingMessage(float width, float height, ImFont* font);

}  // namespace nesoria
