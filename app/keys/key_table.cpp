// The table of keys and mouse actions, and the routing of key events through their bindings.
#include "app/keys/key_table.h"

#include <stdexcept>
#include <string>

#include <GLFW/glfw3.h>

namespace nesoria {

// Holds the fixed table of keys and mouse actions and sends each key event where its entry's route
// says. Owners first attach themselves through Bind, BindOverlay and SetPoll, and Unbound then
// reports the entries still lacking something. KeyEvent looks up the entry and offers a press to
// the open overlays, then passes the event to the poll, and last runs the handler stored for that
// key. The table is built on the first call and is constant from then on, so the entry pointers
// that FindKeyEntry and Unbound give out stay valid.
const std::vector<KeyEntry>& KeyEntries() {
  static const std::vector<KeyEntry> entries = {
      {{GLFW_KEY_UP, GLFW_KEY_DOWN},
       krPoll,
       false,
       "flight",
       "Up / Down arrow",
       "fly forward / back",
       "Up / Down arrow"},
      {{GLFW_KEY_LEFT, GLFW_KEY_RIGHT},
       krPoll,
       false,
       "flight",
       "Left / Right arrow",
       "turn",
       "Left / Right arrow"},
      {{GLFW_KEY_PAGE_UP, GLFW_KEY_PAGE_DOWN},
       krPoll,
       false,
       "flight",
       "Page Up / Page Down",
       "rise / sink above ground or sea",
       "Page Up / Page Down"},
      {{GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT},
       krPoll,
       false,
       "flight",
       "Shift (held)",
       "everything five times faster",
       "Shift (held)"},
      {{},
       krMouse,
       false,
       "flight",
       "Left mouse button, drag",
       "sideways turns, up and down pitches",
       "Left mouse button, drag"},
      {{},
       krMouse,
       false,
       "flight",
       "Mouse wheel",
       "flight speed: 1.25 times a step",
       "Mouse wheel"},
      {{GLFW_KEY_F1},
       krPress,
       true,
       "overlays",
       "F1",
       "settings: world, islands, sea, view, flight",
       "F1"},
      {{GLFW_KEY_H}, krPress, false, "overlays", "H", "this help; any key closes it", "H"},
      {{GLFW_KEY_M}, krPressFlying, false, "overlays", "M", "map of the islands around you", "M"},
      {{}, krMouse, false, "overlays", "  Mouse wheel on the map", "zoom the map", ""},
      {{},
       krMouse,
       false,
       "overlays",
       "  Click on the map",
       "fly there (its islands are made first)",
       ""},
      {{GLFW_KEY_L}, krPressFlying, false, "flight", "L", "level the view, heading kept", "L"},
      {{GLFW_KEY_W},
       krPressFlying,
       false,
       "world",
       "W",
       "wireframe: triangles of land and sea",
       "W"},
      {{GLFW_KEY_G},
       krPress,
       false,
       "overlays",
       "G",
       "frame-time graph: the last seconds against the refresh",
       "G"},
      {{GLFW_KEY_E},
       krPressFlying,
       false,
       "world",
       "E",
       "export the island under the camera into the output folder",
       "E"},
      {{GLFW_KEY_C},
       krPressFlying,
       false,
       "places",
       "C",
       "copy the place code to the clipboard",
       "C"},
      {{GLFW_KEY_V},
       krPressFlying,
       false,
       "places",
       "V",
       "fly to the place code on the clipboard",
       "V"},
      {{GLFW_KEY_B},
       krPressFlying,
       false,
       "places",
       "B",
       "bookmark the place (F1 lists bookmarks)",
       "B"},
      {{GLFW_KEY_R},
       krPressFlying,
       false,
       "film",
       "R",
       "record the flight / stop and save it",
       "R"},
      {{GLFW_KEY_F11}, krPress, false, "window", "F11", "full screen on / off", "F11"},
      {{GLFW_KEY_F12},
       krPress,
       false,
       "window",
       "F12",
       "screenshot into the output folder (--output-dir, or ~/Pictures/Nesoria)",
       "F12"},
      // The window's close button quits the same way; it is no key, so it has no binding.
      {{GLFW_KEY_ESCAPE},
       krEscape,
       false,
       "overlays",
       "Escape, or closing the window",
       "quit",
       "Escape"},
  };
  return entries;
}

const KeyEntry* FindKeyEntry(int key) {
  // Unused key slots hold 0, so a lookup of 0 would otherwise match the first mouse entry; GLFW's
  // unknown key, -1, is turned away here too.
  if (key <= 0) return nullptr;
  for (const KeyEntry& e : KeyEntries())
    for (int k : e.keys)
      if (k == key) return &e;
  return nullptr;
}

void KeyBindings::Bind(int key, Handler handler) {
  const KeyEntry* entry = FindKeyEntry(key);
  // Polled, Escape and mouse entries are refused because KeyEvent would not run a handler by their
  // routes' rules.
  if (!entry || (entry->route != krPress && entry->route != krPressFlying))
    throw std::logic_error("key " + std::to_string(key) + " has no entry that takes a handler");
  // An empty handler is caught before emplace, so it is not stored. For a key already bound,
  // emplace leaves the first handler in place and reports false.
  if (!handler || !handlers_.emplace(key, std::move(handler)).second)
    throw std::logic_error(std::string("key ") + entry->input + " bound twice, or to nothing");
}

// Unlike Bind, a second call for the same overlay replaces the first without complaint.
void KeyBindings::BindOverlay(TopOverlay overlay, std::function<bool()> shown, Handler close) {
  overlays_[overlay] = {std::move(shown), std::move(close)};
}

// An overlay missing either function counts as closed, so callers may call close() after a true
// result without meeting an empty std::function, which would throw.
bool KeyBindings::Shown(TopOverlay o) const {
  return overlays_[o].shown && overlays_[o].close && overlays_[o].shown();
}

bool KeyBindings::CloseTopmost() {
  // Closes one overlay per call: with map and graph both open, the first Escape closes the map and
  // the second the graph.
  for (TopOverlay o : cEscapeOrder) {
    if (Shown(o)) {
      overlays_[o].close();
      return true;
    }
  }
  return false;
}

void KeyBindings::KeyEvent(int key, int action, bool typing, bool flying) {
  const KeyEntry* entry = FindKeyEntry(key);
  if (action == GLFW_PRESS) {
    // Tested before anything else, so H pressed while the help is open closes it and does not
    // reach its own handler, which could open it again. The poll does not see this press, only the
    // later release, which KeyTable ignores when its count is zero.
    if (Shown(toHelp)) {
      overlays_[toHelp].close();
      return;
    }
    if (entry && entry->route == krEscape && !typing && CloseTopmost()) return;
  }
  // A release always goes through, so no key stays held.
  if (typing && action != GLFW_RELEASE && !(entry && entry->overPanel)) return;
  // The poll comes before the entry and flying checks, so it also gets repeats, releases, keys
  // without an entry and flight-only keys pressed while the world is not flying.
  if (poll_) poll_(key, action);
  if (action != GLFW_PRESS || !entry) return;
  if (entry->route == krPressFlying && !flying) return;
  const auto found = handlers_.find(key);
  // A key whose entry is polled, or whose owner has not bound it yet, has no handler here and ends
  // quietly.
  if (found != handlers_.end()) found->second();
}

std::vector<const KeyEntry*> KeyBindings::Unbound() const {
  std::vector<const KeyEntry*> unbound;
  for (const KeyEntry& e : KeyEntries()) {
    bool bound = true;
    switch (e.route) {
      case krPress:
      case krPressFlying:
        // Handlers are stored per key, not per entry, so an entry with two keys needs both bound;
        // the 0 of an unused slot is skipped.
        for (int k : e.keys)
          if (k != 0 && !handlers_.count(k)) bound = false;
        break;
      case krPoll:
        bound = bool(poll_);
        break;
      // Escape needs the poll, for when no overlay is open, and both functions of all four
      // overlays.
      case krEscape:
        bound = bool(poll_);
        for (const Overlay& o : overlays_)
          if (!o.shown || !o.close) bound = false;
        break;
      // Mouse actions do not pass through these bindings, so they are never reported.
      case krMouse:
        break;
    }
    if (!bound) unbound.push_back(&e);
  }
  return unbound;
}

}  // namespace nesoria
