// The settings panel that F1 opens and closes: draws the main window's settings with Dear
// ImGui, section by section (world, islands, erosion, light, sea, view, flight), a tooltip on
// every control, Reset, the land tile under the camera, and the progress of a ring being
// made. It holds no settings of its own: every edit goes to World::ChangeSettings.
// Settings that change how land tiles are made take effect when a control is let go (a
// slider released, a seed entered), not at every step of a drag; view settings take effect
// as they move. Drawn inside an ImGui frame, on the main thread.
#pragma once

#include <array>
#include <string>

#include "archipelago/settings_model.h"

namespace nesoria {

class PlaceKeys;
class World;

class SettingsPanel {
public:
  bool Open() const { return open_; }
  void Toggle() { open_ = !open_; }

  // What the user asked of the window beyond the settings.
  struct Requests {
    bool showKeys = false;  // the "Keys (H)" button
  };
  // Draws the panel when it is open; its close box closes it.
  Requests Draw(World& window);
  // Where the place section gets the code on show and the bookmarks (none: no section).
  void SetPlaces(PlaceKeys* places) { places_ = places; }

private:
  void DrawStatus(World& window);
  // The seed field and its "Random" button; true when a new seed is to be taken.
  bool DrawWorld();
  // The place code on show, selectable, and the bookmarks: fly to, rename, delete.
  void DrawPlaces();

  bool open_ = false;
  // What the controls show and edit; taken from the window whenever no control is held.
  WorldSettings draft_;
  std::array<char, 16> seedText_{};
  bool seedRejected_ = false;
  PlaceKeys* places_ = nullptr;
  std::string code_;   // the code shown, refreshed while its field is not in use
  int renaming_ = -1;  // the bookmark whose name is being edited, or -1
  std::array<char, 128> nameText_{};
};

}  // namespace nesoria
