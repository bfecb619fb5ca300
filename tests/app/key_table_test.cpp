// The table of keys and its bindings: each key once, Escape's order, and the routing rules of
// key events (the help, the panel's typing, flying keys, repeats).
#include "app/keys/key_table.h"

#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace nesoria {
namespace {

TEST(KeyEntries, EachKeyHasOneEntryAndEveryEntryIsComplete) {
  std::set<int> seen;
  int escapes = 0;
  const std::set<std::string> rooms = {"flight", "world", "overlays", "places", "film", "window"};
  for (const KeyEntry& e : KeyEntries()) {
    SCOPED_TRACE(e.input);
    EXPECT_TRUE(rooms.count(e.owner)) << e.owner;
    EXPECT_FALSE(std::string(e.action).empty());
    EXPECT_EQ(e.route == krMouse, e.keys[0] == 0)
        << "a key entry without a key, or a mouse one with";
    for (int k : e.keys) {
      if (k != 0) {
        EXPECT_TRUE(seen.insert(k).second) << "key " << k << " in two entries";
      }
    }
    if (e.route == krEscape) {
      ++escapes;
      EXPECT_EQ(e.keys[0], GLFW_KEY_ESCAPE);
    }
    // Typing into the panel keeps every key but F1, which closes it.
    EXPECT_EQ(e.overPanel, e.keys[0] == GLFW_KEY_F1);
  }
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(FindKeyEntry(GLFW_KEY_RIGHT_SHIFT), FindKeyEntry(GLFW_KEY_LEFT_SHIFT));
  EXPECT_EQ(FindKeyEntry(GLFW_KEY_A), nullptr);
  EXPECT_EQ(FindKeyEntry(GLFW_KEY_UNKNOWN), nullptr);
}

// Bindings with fakes: the four overlays as flags, every handler and the poll as a log.
class KeyRouting : public ::testing::Test {
protected:
  void SetUp() override {
    for (const KeyEntry& e : KeyEntries())
      if (e.route == krPress || e.route == krPressFlying)
        keys_.Bind(e.keys[0], [this, k = e.keys[0]] { handled_.push_back(k); });
    for (TopOverlay o : cEscapeOrder)
      keys_.BindOverlay(
          o, [this, o] { return open_[o]; }, [this, o] { open_[o] = false; });
    keys_.SetPoll([this](int key, int action) { polled_.emplace_back(key, action); });
  }
  void Press(int key, bool typing = false, bool flying = true) {
    keys_.KeyEvent(key, GLFW_PRESS, typing, flying);
  }

  KeyBindings keys_;
  std::array<bool, 4> open_{};
  std::vector<int> handled_;
  std::vector<std::pair<int, int>> polled_;
};

TEST_F(KeyRouting, EscapeClosesHelpMapPanelGraphInTurnThenReachesThePoll) {
  struct Case {
    std::array<bool, 4> open;  // help, map, panel, graph
    std::vector<TopOverlay> closed;
  };
  const Case cases[] = {
      {{true, true, true, true}, {toHelp, toMap, toPanel, toGraph}},
      {{false, true, false, true}, {toMap, toGraph}},
      {{false, false, true, true}, {toPanel, toGraph}},
      {{false, false, false, false}, {}},
  };
  for (const Case& c : cases) {
    open_ = c.open;
    polled_.clear();
    for (TopOverlay expected : c.closed) {
      Press(GLFW_KEY_ESCAPE);
      EXPECT_FALSE(open_[expected]) << expected;
      EXPECT_TRUE(polled_.empty()) << "Escape that closed an overlay also quit";
    }
    EXPECT_EQ(open_, (std::array<bool, 4>{}));
    Press(GLFW_KEY_ESCAPE);  // nothing open: on to the poll, where the flight quits
    EXPECT_EQ(polled_, (std::vector<std::pair<int, int>>{{GLFW_KEY_ESCAPE, GLFW_PRESS}}));
  }
  EXPECT_TRUE(handled_.empty());
  // While the panel takes the keys, Escape is the panel's: nothing closes, nothing quits.
  open_[toMap] = true;
  polled_.clear();
  Press(GLFW_KEY_ESCAPE, true);
  EXPECT_TRUE(open_[toMap]);
  EXPECT_TRUE(polled_.empty());
}

TEST_F(KeyRouting, TheHelpTakesAnyPressAndThePanelItsTypedKeys) {
  // Any press closes the help, and does nothing else; a repeat of a held key still flies.
  open_[toHelp] = open_[toMap] = true;
  keys_.KeyEvent(GLFW_KEY_UP, GLFW_REPEAT, false, true);
  Press(GLFW_KEY_C);
  EXPECT_FALSE(open_[toHelp]);
  EXPECT_TRUE(open_[toMap]);
  EXPECT_TRUE(handled_.empty());
  EXPECT_EQ(polled_, (std::vector<std::pair<int, int>>{{GLFW_KEY_UP, GLFW_REPEAT}}));
  // Typed into the panel: neither flies nor works a key, but F1 does and releases go on.
  polled_.clear();
  for (int key : {GLFW_KEY_C, GLFW_KEY_UP, GLFW_KEY_A}) {
    Press(key, true);
    keys_.KeyEvent(key, GLFW_REPEAT, true, true);
  }
  keys_.KeyEvent(GLFW_KEY_UP, GLFW_RELEASE, true, true);
  Press(GLFW_KEY_F1, true);
  EXPECT_EQ(handled_, std::vector<int>{GLFW_KEY_F1});
  EXPECT_EQ(polled_, (std::vector<std::pair<int, int>>{{GLFW_KEY_UP, GLFW_RELEASE},
                                                       {GLFW_KEY_F1, GLFW_PRESS}}));
}

TEST_F(KeyRouting, FlyingKeysWaitForTheWorldAndRepeatsOnlyReachThePoll) {
  Press(GLFW_KEY_M, false, false);  // not flying: the poll hears it, the map stays shut
  Press(GLFW_KEY_R, false, false);
  Press(GLFW_KEY_G, false, false);  // the graph works without a world
  Press(GLFW_KEY_F11, false, false);
  EXPECT_EQ(handled_, (std::vector<int>{GLFW_KEY_G, GLFW_KEY_F11}));
  handled_.clear();
  polled_.clear();
  keys_.KeyEvent(GLFW_KEY_W, GLFW_PRESS, false, true);
  keys_.KeyEvent(GLFW_KEY_W, GLFW_REPEAT, false, true);
  keys_.KeyEvent(GLFW_KEY_W, GLFW_RELEASE, false, true);
  Press(GLFW_KEY_A);  // no entry: the poll only
  EXPECT_EQ(handled_, std::vector<int>{GLFW_KEY_W});
  EXPECT_EQ(polled_, (std::vector<std::pair<int, int>>{{GLFW_KEY_W, GLFW_PRESS},
                                                       {GLFW_KEY_W, GLFW_REPEAT},
                                                       {GLFW_KEY_W, GLFW_RELEASE},
                                                       {GLFW_KEY_A, GLFW_PRESS}}));
}

TEST(KeyBindings, AKeyHasOneHandlerAndUnboundEntriesAreListed) {
  KeyBindings keys;
  const auto unboundInputs = [&] {
    std::set<std::string> inputs;
    for (const KeyEntry* e : keys.Unbound())
      inputs.insert(e->input);
    return inputs;
  };
  size_t unboundAtFirst = 0;
  for (const KeyEntry& e : KeyEntries())
    unboundAtFirst += e.route != krMouse;
  EXPECT_EQ(keys.Unbound().size(), unboundAtFirst);
  keys.Bind(GLFW_KEY_C, [] {});
  EXPECT_THROW(keys.Bind(GLFW_KEY_C, [] {}), std::logic_error) << "two owners of C";
  EXPECT_THROW(keys.Bind(GLFW_KEY_UP, [] {}), std::logic_error) << "the poll's key";
  EXPECT_THROW(keys.Bind(GLFW_KEY_ESCAPE, [] {}), std::logic_error) << "Escape is a rule";
  EXPECT_THROW(keys.Bind(GLFW_KEY_A, [] {}), std::logic_error) << "no entry";
  EXPECT_THROW(keys.Bind(GLFW_KEY_V, nullptr), std::logic_error);
  EXPECT_FALSE(unboundInputs().count("C"));
  EXPECT_TRUE(unboundInputs().count("V"));
  for (const KeyEntry& e : KeyEntries())
    if ((e.route == krPress || e.route == krPressFlying) && e.keys[0] != GLFW_KEY_C)
      keys.Bind(e.keys[0], [] {});
  keys.SetPoll([](int, int) {});
  for (TopOverlay o : {toHelp, toMap, toPanel})
    keys.BindOverlay(
        o, [] { return false; }, [] {});
  EXPECT_EQ(unboundInputs(), std::set<std::string>{"Escape, or closing the window"})
      << "the graph is not bound";
  keys.BindOverlay(
      toGraph, [] { return false; }, [] {});
  EXPECT_TRUE(keys.Unbound().empty());
}

}  // namespace
}  // namespace nesoria
