// The help overlay (H): the list of keys and mouse actions, and its panel over the view.
#include "app/overlays/help_overlay.h"

#include <algorithm>

#include <imgui.h>

#include "app/keys/key_table.h"

namespace nesoria {

void DrawHelpOverlay(float width, float height, float barHeight, ImFont* font) {
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  constexpr float cPadX = 14, cColumnGap = 24;
  ImGui::PushFont(font);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(cPadX, 10));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(16, 24, 40, 230));
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(200, 210, 230, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 240, 240, 255));
  const float viewHeight = std::max(height - barHeight, 1.0f);
  // As wide as the list, but no wider than the window: a narrow window wraps the actions.
  float column = 0, actions = 0;
  for (const KeyEntry& e : KeyEntries()) {
    column = std::max(column, ImGui::CalcTextSize(e.input).x);
    actions = std::max(actions, ImGui::CalcTextSize(e.action).x);
  }
  const float natural = cPadX + column + cColumnGap + actions + cPadX;
  const float panelWidth = std::min(natural, std::max(width - 16, 160.0f));
  ImGui::SetNextWindowPos(ImVec2(width / 2, viewHeight / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(panelWidth, 0), ImGuiCond_Always);  // the height fits the list
  ImGui::SetNextWindowFocus();  // in front of the map and any other panel
  ImGui::Begin("##help", nullptr, flags);
  ImGui::TextUnformatted("Keys and mouse");
  ImGui::Separator();
  ImGui::PushTextWrapPos(panelWidth - cPadX);
  for (const KeyEntry& e : KeyEntries()) {
    ImGui::TextUnformatted(e.input);
    ImGui::SameLine(cPadX + column + cColumnGap);
    ImGui::TextWrapped("%s", e.action);
  }
  ImGui::PopTextWrapPos();
  ImGui::Separator();
  ImGui::TextDisabled("Press any key to close");
  ImGui::End();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(2);
  ImGui::PopFont();
}

}  // namespace nesoria
