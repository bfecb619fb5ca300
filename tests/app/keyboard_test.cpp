// Tests of the key poll and of GLFW keys mapped to the flight controls' codes.
#include "app/keys/keyboard.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

// Exercises a key table fed by press and release events and read by polling, first on its own,
// then through the program-wide functions that take GLFW keys. A poll answers yes while a key is
// held, or once for a press that no poll has seen yet, so polling changes what the next poll
// returns.
TEST(KeyTable, AKeyTappedBetweenTwoPollsCountsOnceAtTheNextPoll) {
  KeyTable keys;
  keys.KeyEvent(VK_UP, true);
  keys.KeyEvent(VK_UP, false);
  EXPECT_TRUE(keys.IsKeyDown(VK_UP));
  EXPECT_FALSE(keys.IsKeyDown(VK_UP));
}

TEST(KeyTable, AHeldKeyIsDownAtEveryPollAndUpAfterItsRelease) {
  KeyTable keys;
  EXPECT_FALSE(keys.IsKeyDown(VK_LEFT));
  keys.KeyEvent(VK_LEFT, true);
  EXPECT_TRUE(keys.IsKeyDown(VK_LEFT));
  EXPECT_TRUE(keys.IsKeyDown(VK_LEFT));
  keys.KeyEvent(VK_LEFT, false);
  EXPECT_FALSE(keys.IsKeyDown(VK_LEFT));   // the press was already seen
  EXPECT_FALSE(keys.IsKeyDown(VK_RIGHT));  // other keys are not touched
}

// Presses of one code are counted: two presses and one release leave one key held.
TEST(KeyTable, ACodeSharedByTwoKeysStaysDownWhileEitherIsHeld) {
  KeyTable keys;
  keys.KeyEvent(VK_SHIFT, true);  // left Shift
  keys.KeyEvent(VK_SHIFT, true);  // right Shift
  EXPECT_TRUE(keys.IsKeyDown(VK_SHIFT));
  keys.KeyEvent(VK_SHIFT, false);
  EXPECT_TRUE(keys.IsKeyDown(VK_SHIFT));
  keys.KeyEvent(VK_SHIFT, false);
  EXPECT_FALSE(keys.IsKeyDown(VK_SHIFT));
  keys.KeyEvent(VK_SHIFT, false);  // a stray release does not underflow
  // The count must have stayed at zero, so this tap reads like any first one: down once, then up.
  keys.KeyEvent(VK_SHIFT, true);
  keys.KeyEvent(VK_SHIFT, false);
  EXPECT_TRUE(keys.IsKeyDown(VK_SHIFT));
  EXPECT_FALSE(keys.IsKeyDown(VK_SHIFT));
}

TEST(KeyTable, CodesOutsideTheTableAreNeverDown) {
  KeyTable keys;
  // 0 is also the code an unknown GLFW key maps to, so such keys leave no trace.
  keys.KeyEvent(0, true);
  keys.KeyEvent(300, true);
  keys.KeyEvent(-5, true);
  EXPECT_FALSE(keys.IsKeyDown(0));
  EXPECT_FALSE(keys.IsKeyDown(300));
  EXPECT_FALSE(keys.IsKeyDown(-5));
}

// The codes are written as numbers, not VK_ names, so a wrong constant would show. Both Shift keys
// give 0x10, the shared code counted above.
TEST(Keyboard, GlfwKeysMapToTheFlightControlCodes) {
  const struct {
    int glfwKey;
    VirtualKeyCode vk;
  } cases[] = {
      {GLFW_KEY_LEFT_SHIFT, 0x10}, {GLFW_KEY_RIGHT_SHIFT, 0x10}, {GLFW_KEY_ESCAPE, 0x1B},
      {GLFW_KEY_PAGE_UP, 0x21},    {GLFW_KEY_PAGE_DOWN, 0x22},   {GLFW_KEY_LEFT, 0x25},
      {GLFW_KEY_UP, 0x26},         {GLFW_KEY_RIGHT, 0x27},       {GLFW_KEY_DOWN, 0x28},
      {GLFW_KEY_F12, 0x7B},        {GLFW_KEY_A, 0x41},           {GLFW_KEY_UNKNOWN, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VirtualKeyFromGlfw(c.glfwKey), c.vk) << c.glfwKey;
}

TEST(Keyboard, TheProgramTableIgnoresAutoRepeat) {
  // The table outlives a test, so it is cleared before and after.
  ClearKeyboard();
  KeyboardInput(GLFW_KEY_UP, GLFW_PRESS);
  EXPECT_TRUE(IsKeyDown(VK_UP));
  // Were a repeat counted as a press, the single release would leave the key down.
  KeyboardInput(GLFW_KEY_UP, GLFW_REPEAT);
  KeyboardInput(GLFW_KEY_UP, GLFW_RELEASE);
  EXPECT_FALSE(IsKeyDown(VK_UP));  // a repeat is not a new press
  ClearKeyboard();
}

}  // namespace
}  // namespace nesoria
