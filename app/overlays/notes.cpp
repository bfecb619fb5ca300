// Notes: one short message above the bar for some seconds, wrapped to the window's width.
#include "app/overlays/notes.h"

#include <algorithm>
#include <cfloat>

#include <imgui.h>

namespace nesoria {

void Notes::Show(const std::string& text, double seconds, Clock::time_point now) {
  text_ = text;
  // The clock counts whole ticks, so the fractional seconds must be converted before they can be
  // added.
  until_ =
      now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::string Notes::Current(Clock::time_point now) const {
  return now < until_ ? text_ : std::string();
}

void Notes::Draw(float width, float height, float barHeight, ImFont* font) const {
  const std::string note = Current();
  if (note.empty()) return;
  // Just above the bar, over everything else, the whole text wrapped to the window's width.
  if (!font) font = ImGui::GetFont();
  const float size = font->FontSize;
  const float wrap = std::max(width - 32, 32.0f);
  const ImVec2 text = font->CalcTextSizeA(size, FLT_MAX, wrap, note.c_str());
  // With height 600, a bar of 20 and text 13 high, the box runs from 555 to 576, leaving 4 pixels
  // above and below the text.
  const ImVec2 min(8, height - barHeight - 4 - text.y - 8);
  const ImVec2 max(min.x + text.x + 16, height - barHeight - 4);
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  draw->AddRectFilled(min, max, IM_COL32(255, 255, 225, 255));
  draw->AddRect(min, max, IM_COL32(120, 120, 120, 255));
  // The wrap width must be the one measured with, or the text would not fit its box.
  draw->AddText(font, size, ImVec2(min.x + 8, min.y + 4), IM_COL32(0, 0, 0, 255), note.c_str(),
                nullptr, wrap);
}

}  // namespace nesoria
