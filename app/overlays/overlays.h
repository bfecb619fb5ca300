// The overlay pass: everything drawn over the 3D view with Dear ImGui, bottom to top: the
// bar, the waiting message, the map, the frame-time graph, the F1 settings panel, the help
// list and the notes. Owns
// ImGui's context on the window and knows which overlays are open: all are closed at start.
// Main thread; the window's context must be current.
#pragma once

#include "app/overlays/map_overlay.h"
#include "app/overlays/notes.h"
#include "app/overlays/settings_panel.h"

struct GLFWwindow;
struct ImFont;

namespace nesoria {

class FrameTimes;
class KeyBindings;
class World;

class Overlays {
public:
  // ImGui on `window`. Its GLFW backend chains to the callbacks it finds installed, so the
  // window installs its own first.
  explicit Overlays(GLFWwindow* window);
  // Frees the map's texture and shuts ImGui down; the context must be current.
  ~Overlays();
  Overlays(const Overlays&) = delete;
  Overlays& operator=(const Overlays&) = delete;

  // One ImGui frame over the whole framebuffer and its drawing, with the OpenGL state it
  // needs set and put back around it. `world` may be null (the bar and the waiting message
  // only); the map and panel show once it renders.
  void Draw(World* world, int barHeight);

  // The help list (H): shown until any key is pressed.
  bool HelpShown() const { return helpShown_; }
  void ToggleHelp() { helpShown_ = !helpShown_; }
  // The frame-time graph (G) of `times` against the display's refresh period; nothing to
  // show until the frames are given (they must outlive the overlays).
  bool FrameGraphShown() const { return graphShown_; }
  void ToggleFrameGraph() { graphShown_ = !graphShown_; }
  void SetFrameTimes(const FrameTimes* times, double periodMs) {
    frameTimes_ = times;
    periodMs_ = periodMs;
  }
  MapOverlay& Map() { return map_; }
  SettingsPanel& Panel() { return panel_; }
  Notes& Notices() { return notes_; }
  // The bar's recording marker.
  void SetRecording(bool on) { recording_ = on; }

  // Binds the overlays' keys (F1, H, M, G) and the four overlays Escape closes. The overlays
  // must outlive the key events routed through `keys`.
  void BindKeys(KeyBindings& keys);

  // ImGui wants the keyboard (a field of the panel is being typed in).
  bool WantsKeyboard() const;
  // Whether the mouse at window point (x, y) belongs to the overlays now, not to the view:
  // over one of the last frame's windows that take input (the settings panel, a list or popup
  // of it), or while ImGui holds the mouse (a control being dragged, a popup open that the
  // next click closes). ImGui's own WantCaptureMouse is as of the last frame, judged where the
  // pointer was then: at a few frames a second the pointer may have moved onto the panel since.
  bool TakesMouseAt(double x, double y) const;

private:
  bool helpShown_ = false;
  bool graphShown_ = false;
  const FrameTimes* frameTimes_ = nullptr;
  double periodMs_ = 1000.0 / 60;
  bool recording_ = false;
  ImFont* barFont_ = nullptr;
  ImFont* messageFont_ = nullptr;
  MapOverlay map_;
  SettingsPanel panel_;
  Notes notes_;
};

}  // namespace nesoria
