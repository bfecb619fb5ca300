// The F1 settings panel: each section's controls and tooltips, Reset, tile and ring progress.
#include "app/overlays/settings_panel.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include <imgui.h>

#include "app/places/place_keys.h"
#include "app/world/world.h"
#include "platform/base/format.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

namespace {

// A one-line tooltip on the control just drawn.
void Tip(const char* text) {
  // ImGui answers for the last item submitted, so the call must directly follow its control. The
  // text passes through "%s", so a percent sign in it is not read as a format.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// A control of a generation setting is taken when it is let go; a view setting at once.
bool LetGo() { return ImGui::IsItemDeactivatedAfterEdit(); }

// Without this flag a value typed into a slider with Ctrl+click could fall outside its range.
constexpr ImGuiSliderFlags cClamp = ImGuiSliderFlags_AlwaysClamp;

// A slider of a generation setting, with its tooltip: true when it is let go after a change.
bool TakenSlider(const char* label, float& v, SettingRange r, const char* format, const char* tip,
                 ImGuiSliderFlags flags = 0) {
  // The slider writes `v` on each step of a drag, so the draft moves along with it, while the
  // result stays false until the release.
  ImGui::SliderFloat(label, &v, r.lo, r.hi, format, cClamp | flags);
  const bool taken = LetGo();
  Tip(tip);
  return taken;
}

bool TakenSlider(const char* label, int32_t& v, SettingRange r, const char* tip) {
  // SliderInt edits a plain int, so the value goes through a copy, and the range's bounds are cut
  // to whole numbers.
  int value = v;
  ImGui::SliderInt(label, &value, int(r.lo), int(r.hi), "%d", cClamp);
  v = value;
  const bool taken = LetGo();
  Tip(tip);
  return taken;
}

// A slider of a view setting, with its tooltip: true whenever it moves.
bool MovedSlider(const char* label, float& v, SettingRange r, const char* format, const char* tip,
                 ImGuiSliderFlags flags = 0) {
  const bool moved = ImGui::SliderFloat(label, &v, r.lo, r.hi, format, cClamp | flags);
  Tip(tip);
  return moved;
}

// A switch, with its tooltip: true when clicked.
bool Switch(const char* label, bool& v, const char* tip) {
  // Checkbox has already flipped `v` when it returns true, so callers read the new state.
  const bool clicked = ImGui::Checkbox(label, &v);
  Tip(tip);
  return clicked;
}

}  // namespace

// The controls edit draft_ and raise one of two flags: `take` when a generation setting is let go,
// `view` when a view setting moves. Either flag sends the whole draft to the window once, near the
// end. Wireframe, the level horizon and Reset go to the window by calls of their own.
SettingsPanel::Requests SettingsPanel::Draw(World& window) {
  Requests requests;
  if (!open_) return requests;
  // While a control is held the draft is the user's; otherwise it follows the window (the
  // mouse wheel, W and Reset change settings too).
  if (!ImGui::IsAnyItemActive()) draft_ = window.CurrentSettings();

  // The display's height caps the panel, with a floor of 120: at 720 pixels it grows to 680 at
  // most. The width is fixed, as its lower and upper bounds are both 330.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
  // As tall as its open sections, up to the window's height; it scrolls beyond that.
  ImGui::SetNextWindowSizeConstraints(ImVec2(330, 0),
                                      ImVec2(330, std::max(120.0f, display.y - 40)));
  ImGui::SetNextWindowBgAlpha(0.92f);
  if (!ImGui::Begin("Settings (F1)", &open_,
                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize)) {
    // ImGui wants an End for each Begin, even when Begin returns false because the panel is
    // collapsed.
    ImGui::End();
    return requests;
  }
  // A negative width leaves that many pixels free at the right edge, here 150 for the labels. It
  // is popped before End, in the window it was pushed in.
  ImGui::PushItemWidth(-150);
  DrawStatus(window);

  bool take = false;  // the draft is to be taken by the window
  ImGui::Separator();
  // The flags are gathered with |= and not ||, which would stop drawing the later controls once
  // one of them had returned true.
  if (ImGui::CollapsingHeader("World", ImGuiTreeNodeFlags_DefaultOpen)) take |= DrawWorld();

  if (ImGui::CollapsingHeader("Islands")) {
    take |= TakenSlider("density", draft_.islandDensity, cDensityRange, "%.2f",
                        "Share of grid positions that hold an island; the rest is open sea.");
    take |= TakenSlider("amplitude min", draft_.amplitudeMin, cAmplitudeRange,
                        "Lowest height scale an island is drawn with.");
    take |= TakenSlider("amplitude max", draft_.amplitudeMax, cAmplitudeRange,
                        "Highest height scale an island is drawn with (never below the minimum).");
    take |= TakenSlider("roughness min", draft_.roughnessMin, cRoughnessRange, "%.2f",
                        "Least rugged an island may be: how much detail survives at small scales.");
    take |= TakenSlider("roughness max", draft_.roughnessMax, cRoughnessRange, "%.2f",
                        "Most rugged an island may be (never below the minimum).");
  }

  if (ImGui::CollapsingHeader("Erosion")) {
    take |= Switch("rain", draft_.rain, "Rain carries soil down the slopes and drops it below.");
    // Greys out the two rates while rain is off; their values stay in the draft. The switch above
    // has already written draft_.rain, so a click shows in the same frame.
    ImGui::BeginDisabled(!draft_.rain);
    take |= TakenSlider("erosion rate", draft_.erosionRate, cErosionRateRange, "%.2f",
                        "How much soil the rain takes away.");
    take |= TakenSlider("deposit rate", draft_.depositRate, cErosionRateRange, "%.2f",
                        "How much of what it carries the rain drops again.");
    ImGui::EndDisabled();
    take |= Switch("life", draft_.life,
                   "Plants soften the land: every point drifts towards its neighbours.");
    ImGui::BeginDisabled(!draft_.life);
    take |= TakenSlider("robustness", draft_.robustness, cRobustnessRange, "%.1f",
                        "How firmly a point keeps its own height against its neighbours.",
                        ImGuiSliderFlags_Logarithmic);
    ImGui::EndDisabled();
    take |= Switch("sea (beaches)", draft_.beaches, "The sea flattens the coast into beaches.");
  }

  if (ImGui::CollapsingHeader("Light")) {
    // The sliders work on angles derived from the draft, and these locals are made anew each
    // frame.
    float azimuth = SunAzimuth(draft_), elevation = SunElevation(draft_);
    const bool azimuthTaken = TakenSlider("sun azimuth", azimuth, cSunAzimuthRange, "%.0f deg",
                                          "Compass direction the sunlight comes from.");
    const bool elevationTaken = TakenSlider("sun elevation", elevation, cSunElevationRange,
                                            "%.0f deg", "Height of the sun above the horizon.");
    // Stored during the drag, not just at its end: otherwise the next frame would derive the old
    // angles again and the slider would spring back. An untouched sun is not written.
    if (azimuth != SunAzimuth(draft_) || elevation != SunElevation(draft_))
      SetSun(draft_, azimuth, elevation);
    // Both results were stored first, so the || cannot keep the second slider from being drawn.
    take |= azimuthTaken || elevationTaken;
    take |= TakenSlider("ambient", draft_.ambient, cAmbientRange, "%.2f",
                        "Light that reaches the slopes facing away from the sun.");
    take |= Switch("shadows", draft_.shadows, "Hills cast shadows on the land behind them.");
  }

  bool view = false;  // a view setting moved: taken at once
  if (ImGui::CollapsingHeader("Sea")) {
    // The radio buttons share one number, 0 for dynamic and 1 for static. Clicking "static" sets
    // it to 1, and `motion == 0` then writes false to seaDynamic.
    int motion = draft_.seaDynamic ? 0 : 1;
    view |= ImGui::RadioButton("dynamic", &motion, 0);
    Tip("Waves move over the sea.");
    ImGui::SameLine();
    view |= ImGui::RadioButton("static", &motion, 1);
    Tip("A still sea, cheaper to draw.");
    draft_.seaDynamic = motion == 0;
    view |= MovedSlider("wave amplitude", draft_.waveAmplitude, cWaveAmplitudeRange, "%.2f",
                        "Height of the waves of the moving sea.");
    // Unlike the wave amplitude above, this waits for the release, as a generation setting does.
    take |= TakenSlider(
        "transparency", draft_.seaTransparency, cSeaTransparencyRange, "%.1f",
        "Depth down to which the sea floor shows through; it also sinks the island borders.");
  }

  if (ImGui::CollapsingHeader("View")) {
    view |= MovedSlider("view distance", draft_.viewDistance, cViewDistanceRange, "%.0f",
                        "How far you see; detail and fog follow it.");
    float fov = FieldOfView(draft_);
    if (MovedSlider("field of view", fov, cFieldOfViewRange, "%.0f deg",
                    "Horizontal angle the view takes in.")) {
      // The draft is written only on a move, so showing the angle does not alter the setting.
      SetFieldOfView(draft_, fov);
      view = true;
    }
    // Raises neither flag: SetWireframe tells the window at once, without a ChangeSettings call.
    if (Switch("wireframe", draft_.wireframe, "Draw the terrain's triangles as lines."))
      window.SetWireframe(draft_.wireframe);
    view |= Switch("Horizon", draft_.horizon,
                   "Islands out to the horizon beyond the view distance, drawn coarser, with the "
                   "fog out to them.");
  }

  if (ImGui::CollapsingHeader("Flight")) {
    float speed = float(draft_.speedMultiplier);
    if (MovedSlider("speed multiplier", speed, cSpeedMultiplierRange, "x%.2f",
                    "Flight speed as a multiple of 10 units a second (Shift: five times it).",
                    ImGuiSliderFlags_Logarithmic)) {
      // The slider edits a float copy, stored only when it moves, so the draft keeps its own value
      // while the panel merely shows it.
      draft_.speedMultiplier = speed;
      view = true;
    }
    // The flight's own setting (also --level), not a world setting: Reset leaves it alone.
    bool level = window.Flight().KeepHorizonLevel();
    if (Switch("keep the horizon level", level,
               "Turn about the world's up axis and keep the pitch within 89 degrees (L levels "
               "the view once)."))
      window.Flight().SetKeepHorizonLevel(level);
  }

  // With no places set, the header is not drawn either, and DrawPlaces can rely on places_ being
  // non-null.
  if (places_ && ImGui::CollapsingHeader("Place and bookmarks")) DrawPlaces();

  ImGui::Separator();
  // Comes before Reset, so that a draft taken in the same frame cannot overwrite the settings just
  // reset. The draft picks up the reset values at the start of a later frame, once no control is
  // held.
  if (take || view) window.ChangeSettings(draft_);
  if (ImGui::Button("Reset")) {
    window.ResetSettings();
    seedRejected_ = false;
  }
  Tip("Back to world 0 and the settings Nesoria starts with when given no options (the horizon "
      "setting stays).");
  ImGui::SameLine();
  // The help list belongs to Overlays, which toggles it after Draw returns with this flag set.
  requests.showKeys = ImGui::Button("Keys (H)");
  Tip("Every key and mouse action.");
  ImGui::PopItemWidth();
  ImGui::End();
  return requests;
}

void SettingsPanel::DrawStatus(World& window) {
  const World::TileUnderCamera tile = window.CameraTile();
  ImGui::Text("Land tile (%d, %d): %s", tile.x, tile.z, tile.island ? "island" : "open sea");
  Tip("The grid position under the camera.");
  ImGui::Text("Tile seed %d", tile.seed);
  Tip("The seed this tile's island grows from (nesoria_tile --world N --at X,Z makes it).");
  // The progress of a ring has room of its own, kept when there is none to show, so that the
  // controls below never move under the mouse when a ring starts or ends.
  const float top = ImGui::GetCursorPosY();
  // Two rows, one for each progress bar below.
  const float room = 2 * ImGui::GetFrameHeightWithSpacing();
  const NesoriaLandscape* land = window.Landscape();
  if (window.MakingRing() && land) {
    const RingProgress ring = land->Ring();
    ImGui::ProgressBar(float(land->TaskProgress()) / 100.0f, ImVec2(-1, 0),
                       Format("%s: %d%%", land->Task().c_str(), int(land->TaskProgress())).c_str());
    Tip("What the island generator is doing, and how far it has got.");
    // With nothing to make the bar stays empty instead of dividing by zero; 3 of 12 tiles fill a
    // quarter of it.
    ImGui::ProgressBar(ring.toMake > 0 ? float(ring.done) / float(ring.toMake) : 0.0f,
                       ImVec2(-1, 0),
                       Format("%d of %d land tiles", int(ring.done), int(ring.toMake)).c_str());
    Tip("Land tiles made of those the archipelago around the camera needs.");
  } else if (window.RingRequested()) {
    ImGui::TextUnformatted("Making the archipelago again...");
  }
  // Fills what is left of the reserved rows. ImGui adds the item spacing after the Dummy, so it is
  // taken off here: with a room of 46, a spacing of 4 and 17 used by the line of text, the Dummy
  // is 25 high and 17 + 25 + 4 gives 46 again.
  const float used = ImGui::GetCursorPosY() - top;
  if (used < room) ImGui::Dummy(ImVec2(0, room - used - ImGui::GetStyle().ItemSpacing.y));
}

void SettingsPanel::DrawPlaces() {
  // Read only, but selectable: Ctrl+A, Ctrl+C copy it (C does too, outside the panel).
  if (!ImGui::IsAnyItemActive()) code_ = places_->CurrentCode();
  // The size counts the string's terminator. The field must stay read only, since ImGui would
  // otherwise edit the string's own buffer without updating its length.
  ImGui::InputTextMultiline("##code", code_.data(), code_.size() + 1, ImVec2(-1, 36),
                            ImGuiInputTextFlags_ReadOnly);
  Tip("The code of the place on show: C copies it, V flies to a code on the clipboard, "
      "--place CODE starts there.");
  if (ImGui::Button("Bookmark (B)")) places_->SaveBookmark();
  Tip("Keeps the place on show in the bookmarks.");
  // A reference to the list itself, not a copy, so a change to the bookmarks shows through it
  // during the loop.
  const std::vector<Bookmark>& marks = places_->Marks().Items();
  if (marks.empty()) ImGui::TextDisabled("No bookmarks yet.");
  for (size_t i = 0; i < marks.size(); ++i) {
    // The rows repeat the same button labels; the index keeps their ImGui ids apart. Each way out
    // of a row has to pop it, including the `continue` below.
    ImGui::PushID(int(i));
    if (renaming_ == int(i)) {
      ImGui::SetNextItemWidth(-110);
      const bool entered = ImGui::InputText("##name", nameText_.data(), nameText_.size(),
                                            ImGuiInputTextFlags_EnterReturnsTrue);
      ImGui::SameLine();
      if (entered || ImGui::Button("Keep")) {
        places_->RenameBookmark(i, nameText_.data());
        renaming_ = -1;
      }
      ImGui::SameLine();
      if (ImGui::Button("Cancel")) renaming_ = -1;
      ImGui::PopID();
      continue;
    }
    // The clicks are only noted here and acted on after the row is complete: the name must be read
    // and the id popped before a deletion changes the list.
    const bool fly = ImGui::Button("Fly");
    Tip("Fly there: the islands around it are made first.");
    ImGui::SameLine();
    const bool rename = ImGui::Button("Rename");
    ImGui::SameLine();
    const bool remove = ImGui::Button("Delete");
    ImGui::SameLine();
    ImGui::TextUnformatted(marks[i].name.c_str());
    ImGui::PopID();
    if (fly) places_->FlyToBookmark(i);
    if (rename) {
      // One index and one buffer serve all rows, so Rename on another row moves the edit there and
      // replaces the text typed so far. The buffer holds 127 bytes and the terminator; a longer
      // name is cut.
      renaming_ = int(i);
      std::snprintf(nameText_.data(), nameText_.size(), "%s", marks[i].name.c_str());
    }
    if (remove) {
      places_->DeleteBookmark(i);
      break;  // the list has changed under the loop
    }
  }
}

bool SettingsPanel::DrawWorld() {
  bool take = false;
  // Leaves the text alone while a control is held, or typing would be overwritten each frame. The
  // longest seed, -2147483648, needs 12 of the 16 bytes with its terminator.
  if (!ImGui::IsAnyItemActive())
    std::snprintf(seedText_.data(), seedText_.size(), "%d", int(draft_.worldSeed));  // fits
  // The decimal filter also lets through characters such as '.', '*' and '/', so the text still
  // has to be parsed before it counts as a seed.
  ImGui::InputText("seed", seedText_.data(), seedText_.size(),
                   ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_AutoSelectAll);
  // Leaving the field after an edit counts too, not just Enter.
  if (LetGo()) {
    const std::optional<int32_t> seed = ParseWorldSeed(seedText_.data());
    // A rejected text leaves the draft's seed as it was, and the field returns to that seed once
    // no control is held. The message below stays until a valid seed, Random or Reset clears the
    // flag.
    seedRejected_ = !seed;
    if (seed) {
      draft_.worldSeed = *seed;
      take = true;
    }
  }
  Tip("The world: a whole number; 0 is the archipelago as it always was. Enter to go there.");
  ImGui::SameLine();
  if (ImGui::Button("Random")) {
    std::random_device device;
    // The device gives an unsigned number; the cast maps its upper half to negative seeds, so
    // 4294967295 becomes -1.
    draft_.worldSeed = int32_t(device());
    seedRejected_ = false;
    take = true;
  }
  Tip("A world nobody has seen yet.");
  if (seedRejected_) {
    // Wrapped at the panel's edge: the whole message shows whatever the panel's width.
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.9f, 0.2f, 0.2f, 1));
    ImGui::TextWrapped("Not a whole number from -2147483648 to 2147483647");
    ImGui::PopStyleColor();
  }
  return take;
}

}  // namespace nesoria
