// Notes: one short message at a time above the bar (where a screenshot or an export went, or
// why it failed), shown for some seconds, wrapped to the window's width, over everything else.
#pragma once

#include <chrono>
#include <string>

struct ImFont;

namespace nesoria {

class Notes {
public:
  using Clock = std::chrono::steady_clock;

  // Shows `text` from now until `seconds` have passed, in place of any note before it.
  void Show(const std::string& text, double seconds, Clock::time_point now = Clock::now());
  // The note on show at `now`, or empty.
  std::string Current(Clock::time_point now = Clock::now()) const;

  // Draws the note on show just above a bar of `barHeight` pixels at the bottom of a display
  // of `width` x `height`. Call between ImGui::NewFrame and ImGui::Render.
  void Draw(float width, float height, float barHeight, ImFont* font) const;

private:
  std::string text_;
  Clock::time_point until_{};
};

}  // namespace nesoria
