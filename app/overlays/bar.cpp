// The bar's line: position, heading, speed, tile, seed and detail, dropped in turn when narrow.
#include "app/overlays/bar.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <imgui.h>

#include "platform/base/format.h"

namespace nesoria {

std::vector<std::string> BarExtraTexts(const BarFields& f) {
  // Whole degrees, 0 to 359: 359.6 is shown as 0, not 360.
  long heading = std::lround(f.headingDegrees) % 360;
  if (heading < 0) heading += 360;
  std::string detail;
  if (f.detailRadius < 1 || f.detailPrecision > 1) {
    // Whole percent, rounded down: a detail just below full never reads 100%.
    detail = Format("detail %d%%", int(std::floor(std::clamp(f.detailRadius, 0.0, 1.0) * 100)));
    if (f.detailPrecision > 1) detail += Format(" coarse x%.3g", f.detailPrecision);
  }
  if (f.renderScale < 1) {
    if (!detail.empty()) detail += ' ';
    detail += Format("scale %d%%", int(std::floor(std::clamp(f.renderScale, 0.0, 1.0) * 100)));
  }
  return {Format("heading %ld\xC2\xB0", heading), Format("speed %.1f", f.speed),
          Format("tile %d, %d", int(f.tileX), int(f.tileZ)), Format("seed %d", int(f.seed)),
          detail};
}

std::vector<BarItem> LayOutBar(const BarFields& fields, float width, const MeasureText& measure,
                               float gap) {
  std::vector<BarItem> items;
  if (fields.position.empty()) return items;
  std::vector<std::string> texts = BarExtraTexts(fields);
  // Which extra fields are shown, taken in order of importance while they fit; an empty one
  // (the detail when full) is not shown at all.
  constexpr std::array<size_t, 5> cImportance = {3, 4, 0, 1, 2};  // seed, detail, heading, ...
  std::array<bool, 5> shown{};
  float used = measure(fields.position);
  for (size_t i : cImportance) {
    if (texts[i].empty()) continue;
    const float w = gap + measure(texts[i]);
    if (used + w > width) break;  // this one and all less important are dropped
    shown[i] = true;
    used += w;
  }
  items.push_back({fields.position, 0});
  float end = measure(fields.position);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!shown[i]) continue;
    const float x = end + gap;
    end = x + measure(texts[i]);
    items.push_back({std::move(texts[i]), x});
  }
  return items;
}

void DrawBar(const BarFields& fields, float width, float height, float barHeight, ImFont* font) {
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
  // The camera position at (8, 4), the other fields after it as far as they fit.
  constexpr float cPadX = 8;
  // Gap between the bar's fields, pixels.
  constexpr float cGap = 20;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(cPadX, 4));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(240, 240, 240, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
  ImGui::SetNextWindowPos(ImVec2(0, height - barHeight));
  ImGui::SetNextWindowSize(ImVec2(width, barHeight));
  ImGui::Begin("##bar", nullptr, flags);
  if (font) ImGui::PushFont(font);
  const auto measure = [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; };
  const std::vector<BarItem> items = LayOutBar(fields, width - 2 * cPadX, measure, cGap);
  if (items.empty()) ImGui::TextUnformatted("");
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) ImGui::SameLine(cPadX + items[i].x);
    ImGui::TextUnformatted(items[i].text.c_str());
  }
  if (fields.recording) {
    // Over whatever the line holds there: the marker must show in any width.
    const float textWidth = ImGui::CalcTextSize("REC").x;
    const float lineHeight = ImGui::GetTextLineHeight();
    const float x = width - cPadX - textWidth;
    ImGui::SameLine(x);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x - lineHeight - 4, at.y - 2),
                                              ImVec2(width, at.y + lineHeight + 2),
                                              IM_COL32(240, 240, 240, 255));
    ImGui::GetWindowDrawList()->AddCircleFilled(
        ImVec2(at.x - lineHeight / 2 - 2, at.y + lineHeight / 2), lineHeight * 0.35f,
        IM_COL32(220, 0, 0, 255));
    ImGui::TextColored(ImVec4(0.86f, 0, 0, 1), "REC");
  }
  if (font) ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
}

}  // namespace nesoria
