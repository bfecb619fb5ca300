// The land tile hold: stops one tile's generation at a yield until the test lets it go.
#include "tests/app/hold/land_tile_hold.h"

#include <chrono>
#include <ostream>
#include <thread>

#include <GLFW/glfw3.h>

#include "app/window/desktop_window.h"
#include "app/world/world.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

namespace {
// A test that forgot to send anything must not hang the program.
constexpr auto cLongestHold = std::chrono::seconds(60);
}  // namespace

LandTileHold::LandTileHold(LandTileHoldPoint where, World& world, DesktopWindow& window,
                           std::ostream& out, std::ostream& err)
    : where_(where), world_(world), window_(window), out_(out), err_(err) {}

MessagePump LandTileHold::Wrap(MessagePump pump) {
  return [this, pump = std::move(pump)] {
    pump();
    if (held_ || !AtTheChosenTile()) return;
    held_ = true;
    Hold(pump);
  };
}

bool LandTileHold::AtTheChosenTile() const {
  const NesoriaLandscape* land = world_.Landscape();
  if (!land || !land->LandTileComputing()) return false;
  if (where_ == LandTileHoldPoint::Flight) return world_.Rendering();
  return !world_.Rendering() && world_.LandTilesGenerated() >= 2;
}

bool LandTileHold::QuitAsked() const {
  // GLFW's own key state, not the key poll: the hold must leave the poll's latch to the code
  // under test.
  return window_.CloseRequested() || window_.Terminated() ||
         glfwGetKey(window_.Window(), GLFW_KEY_ESCAPE) == GLFW_PRESS;
}

void LandTileHold::Hold(const MessagePump& pump) {
  // A tile made on this thread counts once it is adopted: the one in hand is the next.
  const NesoriaLandscape* land = world_.Landscape();
  const int64_t tile = world_.LandTilesGenerated() + (land && land->ComputedLandTile() ? 1 : 0);
  out_ << "holding land tile " << tile << std::endl;
  const auto deadline = std::chrono::steady_clock::now() + cLongestHold;
  while (!QuitAsked()) {
    if (std::chrono::steady_clock::now() > deadline) {
      err_ << "nesoria: nothing asked to quit while land tile " << tile << " was held" << std::endl;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pump();
  }
}

}  // namespace nesoria
