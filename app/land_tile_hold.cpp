/*
 * Stops the program inside one land tile until somebody asks to quit, so that quitting in mid-tile
 * can be tested. Wrap puts a check behind the message pump; when the chosen tile is being
 * computed, Hold keeps pumping in place and the computation beneath it stands still. This happens
 * at most once per object.
 */
#include "app/land_tile_hold.h"

#include <chrono>
#include <ostream>
#include <thread>

#include <GLFW/glfw3.h>

#include "app/app_window.h"
#include "app/main_window.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

namespace {
// A test that forgot to send anything must not hang the program.
constexpr auto cLongestHold = std::chrono::seconds(60);
}  // namespace

LandTileHold::LandTileHold(std::optional<LandTileHoldPoint> where, MainWindow& mainWindow,
                           AppWindow& window, std::ostream& out, std::ostream& err)
    : where_(where), mainWindow_(mainWindow), window_(window), out_(out), err_(err) {}

MessagePump LandTileHold::Wrap(MessagePump pump) {
  // Without a hold point the pump goes back unwrapped. Otherwise the returned pump refers to this
  // object, which must outlive it.
  if (!where_) return pump;
  return [this, pump = std::move(pump)] {
    pump();
    if (held_ || !AtTheChosenTile()) return;
    // Set before holding, so that later pumps pass straight through once Hold has returned.
    held_ = true;
    Hold(pump);
  };
}

bool LandTileHold::AtTheChosenTile() const {
  const NesoriaLandscape* land = mainWindow_.Nesoria();
  if (!land || !land->LandTileComputing()) return false;
  if (*where_ == LandTileHoldPoint::Flight) return mainWindow_.Rendering();
  // At start-up, two tiles must already be finished, so the hold falls in the third or a later
  // one.
  return !mainWindow_.Rendering() && mainWindow_.LandTilesGenerated() >= 2;
}

bool LandTileHold::QuitAsked() const {
  // GLFW's own key state, not the key poll: the hold must leave the poll's latch to the code
  // under test.
  return window_.CloseRequested() || window_.Terminated() ||
         glfwGetKey(window_.Window(), GLFW_KEY_ESCAPE) == GLFW_PRESS;
}

void LandTileHold::Hold(const MessagePump& pump) {
  const int64_t tile = mainWindow_.LandTilesGenerated();
  // std::endl flushes, so a test reading the output sees the line while the hold lasts.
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
