// A hook for the end-to-end tests of closing the program: the test build of the program
// (nesoria_hold, hold_main.cpp) takes --test-hold-land-tile. A land tile takes a fraction of a
// second, too short for a test to send a close request or a key press into it from outside
// reliably. The hold stops one land tile's generation at one of its yields, says so on standard
// output ("holding land tile N"), and keeps the window alive there (events, status line, painting)
// until the user asks to quit: the close button, Escape held down, or the program terminating. The
// generation then goes on as if the tile had taken that long.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "platform/jobs/message_pump.h"

namespace nesoria {

class DesktopWindow;
class World;

// Where the hold stops: a land tile of the first ring, or one made while flying.
enum class LandTileHoldPoint { StartUp, Flight };

class LandTileHold {
public:
  // Holds the first land tile from the second on while the first ring is made (start-up), or
  // the first one made while the view is on (flight). The
  // windows and streams must outlive the hold.
  LandTileHold(LandTileHoldPoint where, World& world, DesktopWindow& window, std::ostream& out,
               std::ostream& err);

  // `pump` with the hold at the first yield of the chosen tile.
  MessagePump Wrap(MessagePump pump);

private:
  bool AtTheChosenTile() const;
  bool QuitAsked() const;
  void Hold(const MessagePump& pump);

  LandTileHoldPoint where_;
  World& world_;
  DesktopWindow& window_;
  std::ostream& out_;
  std::ostream& err_;
  bool held_ = false;
};

}  // namespace nesoria
