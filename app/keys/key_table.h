// The one table of keys and mouse actions: for each, its keys, how the window routes it, the
// room that owns it and its help text (the H list, --help and the README's table come from it),
// and the bindings that hold the handlers, which their owners bind at start-up. Escape's order
// (help, map, panel, graph, then quit) is a rule of the bindings. A room of its own that knows
// no other room: the window routes through it, the others bind into it. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace nesoria {

// How an entry's key events reach its handler.
enum KeyRoute {
  krPress,        // its handler runs when the key goes down (not on repeats)
  krPressFlying,  // the same, only while the world flies
  krPoll,         // no handler of its own: its owner polls the key each frame (the key poll)
  krEscape,       // the rule of Escape: the topmost overlay closes; with none open, the poll
  krMouse,        // a mouse action: the window's mouse events route it
};

// The overlays Escape closes, topmost first: their order is Escape's.
enum TopOverlay { toHelp, toMap, toPanel, toGraph };
inline constexpr std::array<TopOverlay, 4> cEscapeOrder = {toHelp, toMap, toPanel, toGraph};

struct KeyEntry {
  std::array<int, 2> keys;  // GLFW key codes; 0 where unused (mouse actions have none)
  KeyRoute route;
  // Keys typed into the panel (the seed field) stay there, except this entry's.
  bool overPanel;
  const char* owner;   // the room whose handler it is: "flight", "overlays", "places"...
  const char* input;   // "Up / Down arrow", as the help lists it
  const char* action;  // "fly forward / back"
  // The first column of the README's keys table; "" where the README folds the entry into
  // another row (the map's mouse actions are told in M's).
  const char* readme;
};

// Every key and mouse action, in the order the help lists them.
const std::vector<KeyEntry>& KeyEntries();
// The entry of GLFW key `key`, or null.
const KeyEntry* FindKeyEntry(int key);

class KeyBindings {
public:
  using Handler = std::function<void()>;

  // The handler of the entry of `key`, routed krPress or krPressFlying. Throws
  // std::logic_error for a key without such an entry, or one bound already: a key has one
  // owner.
  void Bind(int key, Handler handler);
  // How Escape (and, for the help, any key) tells whether `overlay` is open and closes it.
  void BindOverlay(TopOverlay overlay, std::function<bool()> shown, Handler close);
  // Where key events go on to, presses, repeats and releases (the key poll), unless a rule
  // below keeps them.
  void SetPoll(std::function<void(int key, int action)> poll) { poll_ = std::move(poll); }

  // One key event as GLFW gives it (GLFW_PRESS, GLFW_REPEAT, GLFW_RELEASE). `typing`: the
  // panel takes the keyboard; `flying`: the world renders. The rules, in order:
  // - while the help is open, a press closes it and does nothing else;
  // - Escape closes the topmost open overlay, and goes no further; with none open (or while
  //   typing) it goes on to the poll, where the flight, the world and a film quit on it;
  // - while typing, only releases and the overPanel keys go on, so no key stays held;
  // - every event reaches the poll; a press then runs its entry's handler.
  void KeyEvent(int key, int action, bool typing, bool flying);
  // Escape's rule: closes the topmost open overlay; false when none is open.
  bool CloseTopmost();

  // The entries that have no handler: empty once every owner has bound its keys.
  std::vector<const KeyEntry*> Unbound() const;

private:
  struct Overlay {
    std::function<bool()> shown;
    Handler close;
  };
  bool Shown(TopOverlay o) const;

  std::map<int, Handler> handlers_;  // by GLFW key
  std::array<Overlay, cEscapeOrder.size()> overlays_{};
  std::function<void(int, int)> poll_;
};

}  // namespace nesoria
