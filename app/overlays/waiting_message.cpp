// The waiting message: lime on a black strip while the 3D view is hidden.
#include "app/overlays/waiting_message.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

namespace nesoria {

namespace {
// The design's window and where the message stands in it.
constexpr float cDesignHeight = 513;
constexpr float cMessageTop = 184;
constexpr float cMessageHeight = 20;
}  // namespace

void DrawWaitingMessage(float width, float height, ImFont* font) {
  // NoInputs lets the mouse through the strip, and Overlays::TakesMouseAt skips such windows.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
  // Pushed before Begin, which reads the padding and background.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 2));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 255, 0, 255));
  const float stripWidth = std::max(width - 1, 1.0f);
  // The top scales with the height: a display of 1026 pixels puts it at 368.
  ImGui::SetNextWindowPos(ImVec2(0, std::round(cMessageTop * height / cDesignHeight)));
  ImGui::SetNextWindowSize(ImVec2(stripWidth, cMessageHeight));
  ImGui::Begin("##waiting", nullptr, flags);
  // Pushed before the text is measured, so the centring uses the right font; a null font keeps
  // ImGui's current one.
  if (font) ImGui::PushFont(font);
  const float textWidth = ImGui::CalcTextSize(cWaitingMessage).x;
  // A text of 400 in a strip of 640 starts at 120; one wider than the strip starts at 0.
  ImGui::SetCursorPosX(std::max(0.0f, (stripWidth - textWidth) / 2));
  ImGui::TextUnformatted(cWaitingMessage);
  if (font) ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
}

}  // namespace nesoria
