// The key poll: which keys are down or were pressed since last asked, fed by key events.
#include "app/keys/keyboard.h"

#include <GLFW/glfw3.h>

namespace nesoria {

// Turns the window's key events into a table of codes that the controls poll. KeyboardInput drops
// repeats, translates the GLFW key and records the change in the shared table, which IsKeyDown
// reads. Each code has a count of physical keys held: both Shifts down give 2, and releasing one
// leaves 1, still down. The count stops at 0 and 255, so a release without a recorded press cannot
// wrap it round.
void KeyTable::KeyEvent(VirtualKeyCode vk, bool pressed) {
  if (!Valid(vk)) return;
  if (pressed) {
    if (held_[vk] < 255) ++held_[vk];
    latched_[vk] = true;
  } else if (held_[vk] > 0) {
    --held_[vk];
  }
}

bool KeyTable::IsKeyDown(VirtualKeyCode vk) {
  if (!Valid(vk)) return false;
  const bool down = held_[vk] > 0 || latched_[vk];
  // Asking uses up the latch, so of two callers polling the same code only the first sees a short
  // tap.
  latched_[vk] = false;
  return down;
}

void KeyTable::Clear() {
  held_.fill(0);
  latched_.fill(false);
}

VirtualKeyCode VirtualKeyFromGlfw(int glfwKey) {
  if (glfwKey >= GLFW_KEY_A && glfwKey <= GLFW_KEY_Z) return 0x41 + (glfwKey - GLFW_KEY_A);
  if (glfwKey >= GLFW_KEY_0 && glfwKey <= GLFW_KEY_9) return 0x30 + (glfwKey - GLFW_KEY_0);
  // GLFW numbers these keys consecutively, so an offset is enough: F5 gives 0x70 + 4 = 0x74.
  if (glfwKey >= GLFW_KEY_F1 && glfwKey <= GLFW_KEY_F12) return 0x70 + (glfwKey - GLFW_KEY_F1);
  switch (glfwKey) {
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT:
      return VK_SHIFT;
    case GLFW_KEY_ESCAPE:
      return VK_ESCAPE;
    case GLFW_KEY_PAGE_UP:
      return VK_PRIOR;
    case GLFW_KEY_PAGE_DOWN:
      return VK_NEXT;
    case GLFW_KEY_LEFT:
      return VK_LEFT;
    case GLFW_KEY_UP:
      return VK_UP;
    case GLFW_KEY_RIGHT:
      return VK_RIGHT;
    case GLFW_KEY_DOWN:
      return VK_DOWN;
    case GLFW_KEY_SPACE:
      return 0x20;
    case GLFW_KEY_ENTER:
      return 0x0D;
    case GLFW_KEY_TAB:
      return 0x09;
    case GLFW_KEY_BACKSPACE:
      return 0x08;
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL:
      return 0x11;
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT:
      return 0x12;
    case GLFW_KEY_HOME:
      return 0x24;
    case GLFW_KEY_END:
      return 0x23;
    default:
      // KeyTable rejects code 0, so unmapped keys change nothing.
      return 0;
  }
}

namespace {
KeyTable gKeys;
}  // namespace

void KeyboardInput(int glfwKey, int glfwAction) {
  // Auto-repeat is not a new press: the key has been down all along.
  if (glfwAction == GLFW_REPEAT) return;
  gKeys.KeyEvent(VirtualKeyFromGlfw(glfwKey), glfwAction == GLFW_PRESS);
}

bool IsKeyDown(VirtualKeyCode vk) { return gKeys.IsKeyDown(vk); }

void ClearKeyboard() { gKeys.Clear(); }

}  // namespace nesoria
