// The key poll: IsKeyDown(vk) answers whether a key is down now or was pressed since the
// previous query of that key, so a key tapped between two polls still counts, once. The
// program's own table of pressed keys is fed by the window's key events, as the key bindings
// (app/keys/key_table.h) pass them on (GLFW keys mapped to the virtual-key codes the flight
// controls poll). Main thread only.
#pragma once

#include <array>
#include <cstdint>

namespace nesoria {

// Virtual-key code of the windowing system.
using VirtualKeyCode = int32_t;

inline constexpr VirtualKeyCode VK_SHIFT = 0x10;
inline constexpr VirtualKeyCode VK_ESCAPE = 0x1B;
inline constexpr VirtualKeyCode VK_PRIOR = 0x21;  // Page Up
inline constexpr VirtualKeyCode VK_NEXT = 0x22;   // Page Down
inline constexpr VirtualKeyCode VK_LEFT = 0x25;
inline constexpr VirtualKeyCode VK_UP = 0x26;
inline constexpr VirtualKeyCode VK_RIGHT = 0x27;
inline constexpr VirtualKeyCode VK_DOWN = 0x28;
inline constexpr VirtualKeyCode VK_F12 = 0x7B;

// A table of pressed keys with a "pressed since last query" latch per key.
class KeyTable {
public:
  // A physical key went down or up. Two physical keys may share one code (left and right
  // Shift): the code stays down while either is held.
  void KeyEvent(VirtualKeyCode vk, bool pressed);
  // True when `vk` is held, or was pressed since the previous query of `vk`; clears the latch.
  bool IsKeyDown(VirtualKeyCode vk);
  // Forgets every key (the window lost the keyboard).
  void Clear();

private:
  static bool Valid(VirtualKeyCode vk) { return vk > 0 && vk < 256; }
  std::array<uint8_t, 256> held_{};
  std::array<bool, 256> latched_{};
};

// The virtual-key code of a GLFW key (GLFW_KEY_...), or 0 for keys the program does not know.
VirtualKeyCode VirtualKeyFromGlfw(int glfwKey);

// The program's table: fed by KeyboardInput from the window's key callback, read by IsKeyDown.
void KeyboardInput(int glfwKey, int glfwAction);
bool IsKeyDown(VirtualKeyCode vk);
void ClearKeyboard();

}  // namespace nesoria
