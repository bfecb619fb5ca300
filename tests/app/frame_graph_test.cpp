// Tests of the frame-time graph: where frames lie, and its title shown whole.
#include "app/overlays/frame_graph.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/timing/frame_times.h"

namespace nesoria {
namespace {

// A box of 200 x 100 pixels over 5 s, on a scale of 0 to 33.3 ms (twice a 60 Hz period).
TEST(FrameGraph, FramesLieByAgeAndTimeAndThePeriodAtHalfHeight) {
  constexpr double cScale = 2000.0 / 60;
  const struct {
    double endSeconds, ms;
    bool shown;
    float x, y;
  } cases[] = {
      {10.0, 1000.0 / 60, true, 200, 50},  // the latest frame, exactly at the period
      {7.5, 0, true, 100, 100},            // half the span ago, no time at all
      {5.0, 8, true, 0, 76},               // the oldest shown
      {4.99, 8, false, 0, 0},              // older than the span
      {9.0, 500, true, 160, 0},            // a long stall stands at the top
      {10.5, 10, true, 200, 70},           // after "now" (a clock step): at the right edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endSeconds);
    const std::optional<GraphPoint> p =
        FrameGraphPoint(c.endSeconds, c.ms, 10.0, 5.0, cScale, 200, 100);
    ASSERT_EQ(p.has_value(), c.shown);
    if (!p) continue;
    EXPECT_NEAR(p->x, c.x, 1e-3);
    EXPECT_NEAR(p->y, c.y, 0.5);
  }
}

// The graph's title gives the longest frame of the last seconds: it must show whole in the
// box, from a frame of a few milliseconds to one of seconds (ImGui without a display: only
// the layout is made, nothing is drawn).
TEST(FrameGraph, TheWholeTitleShowsWhateverTheLongestFrame) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(626, 488);
  io.DeltaTime = 1.0f / 60;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // the font atlas a frame needs
  for (const double longest : {4.0, 34.0, 1234.5, 54321.0}) {
    SCOPED_TRACE(longest);
    FrameTimes times;
    times.Add(1.0, {.ms = 3}, Detail{});
    times.Add(1.1, {.ms = longest}, Detail{});
    // Two frames: a window's content size is measured in the frame before.
    for (int frame = 0; frame < 2; ++frame) {
      ImGui::NewFrame();
      DrawFrameGraph(times, 1000.0 / 60, nullptr);
      ImGui::Render();
    }
    const ImGuiWindow* graph = ImGui::FindWindowByName("##frame-graph");
    ASSERT_NE(graph, nullptr);
    EXPECT_LE(graph->ContentSize.x + 2 * ImGui::GetStyle().WindowPadding.x, graph->Size.x)
        << "the title is cut at the box's edge";
  }
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace nesoria
