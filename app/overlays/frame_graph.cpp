// The frame-time graph (G): recent frames as a line against the display's refresh period.
#include "app/overlays/frame_graph.h"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "app/timing/frame_times.h"
#include "platform/base/format.h"

namespace nesoria {

// Age runs right to left and time runs bottom to top. In a box of 260 x 90 with a span of 10 s and
// a scale of 32 ms, a 16 ms frame done 2.5 s ago lies at x = 260 * 0.75 = 195, y = 45; a 40 ms
// frame is clamped to y = 0.
std::optional<GraphPoint> FrameGraphPoint(double endSeconds, double ms, double nowSeconds,
                                          double spanSeconds, double scaleMs, float width,
                                          float height) {
  const double age = nowSeconds - endSeconds;
  // Written as negated comparisons so that a NaN fails them too; the last two also keep the
  // divisions below from a zero divisor.
  if (!(age <= spanSeconds) || !(spanSeconds > 0) || !(scaleMs > 0)) return std::nullopt;
  const double share = std::clamp(ms / scaleMs, 0.0, 1.0);
  // A frame stamped later than now has a negative age, which is raised to 0 so that it stays on
  // the right edge.
  return GraphPoint{float(double(width) * (1 - std::max(age, 0.0) / spanSeconds)),
                    float(double(height) * (1 - share))};
}

void DrawFrameGraph(const FrameTimes& times, double periodMs, ImFont* font) {
  constexpr float cWidth = 260, cHeight = 90, cMargin = 8;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
  if (font) ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(16, 24, 40, 200));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 240, 240, 255));
  const size_t count = times.KeptCount();
  // Now is the end of the newest kept frame, not a clock reading, so that frame lies exactly on
  // the right edge. The 0 for an empty history is never used, as both loops then run zero times.
  const double now = count > 0 ? times.Kept(count - 1).endSeconds : 0;
  const double scale = 2 * periodMs;
  double longest = 0;
  // The same age limit as in FrameGraphPoint, so the title speaks of the frames the line shows.
  for (size_t i = 0; i < count; ++i)
    if (now - times.Kept(i).endSeconds <= FrameTimes::cGraphSeconds)
      longest = std::max(longest, times.Kept(i).ms);
  const auto titleOf = [](double ms) {
    return Format("frame time, last %.0f s: longest %.1f ms", FrameTimes::cGraphSeconds, ms);
  };
  const std::string title = titleOf(longest);
  // The box holds its whole title, in whatever font; sized for frames up to 10 s, so that it
  // does not change its width as the longest frame goes from one digit to more.
  const float titleWidth = std::max(ImGui::CalcTextSize(title.c_str()).x,
                                    ImGui::CalcTextSize(titleOf(9999.9).c_str()).x);
  const float width = std::max(cWidth, titleWidth + 2 * ImGui::GetStyle().WindowPadding.x);
  ImGui::SetNextWindowPos(ImVec2(cMargin, cMargin));
  ImGui::SetNextWindowSize(ImVec2(width, cHeight + 2 * ImGui::GetTextLineHeightWithSpacing()));
  ImGui::Begin("##frame-graph", nullptr, flags);
  ImGui::TextUnformatted(title.c_str());

  // Taken after the title, so the box starts below it. The draw list works in screen coordinates,
  // hence the origin added to each point.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float boxWidth = ImGui::GetContentRegionAvail().x;
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  draw.AddRect(origin, ImVec2(origin.x + boxWidth, origin.y + cHeight),
               IM_COL32(120, 130, 150, 255));
  // The refresh period's line, and its time beside it.
  const float periodY = origin.y + cHeight / 2;
  draw.AddLine(ImVec2(origin.x, periodY), ImVec2(origin.x + boxWidth, periodY),
               IM_COL32(230, 80, 60, 255));
  const std::string label = Format("%.1f ms", periodMs);
  draw.AddText(ImVec2(origin.x + 3, periodY - ImGui::GetTextLineHeight()),
               IM_COL32(230, 80, 60, 255), label.c_str());
  std::optional<GraphPoint> previous;
  for (size_t i = 0; i < count; ++i) {
    const FrameTimes::Sample& s = times.Kept(i);
    const std::optional<GraphPoint> p = FrameGraphPoint(
        s.endSeconds, s.ms, now, FrameTimes::cGraphSeconds, scale, boxWidth, cHeight);
    // A segment needs two neighbouring frames inside the span; a frame outside it clears the
    // previous point, so the line starts at the first one inside.
    if (p && previous)
      draw.AddLine(ImVec2(origin.x + previous->x, origin.y + previous->y),
                   ImVec2(origin.x + p->x, origin.y + p->y), IM_COL32(120, 230, 120, 255));
    previous = p;
  }
  // Draw list calls do not move the layout cursor; this reserves the box's space in the window.
  ImGui::Dummy(ImVec2(boxWidth, cHeight));
  ImGui::End();
  ImGui::PopStyleColor(2);
  if (font) ImGui::PopFont();
}

}  // namespace nesoria
