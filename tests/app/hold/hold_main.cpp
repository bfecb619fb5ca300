// The program as the closing tests start it: nesoria itself, with one more option,
// --test-hold-land-tile start-up|flight, which holds a land tile's generation until the test
// asks the window to close (land_tile_hold.h). The program that ships has no such option.
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/run/application.h"
#include "app/run/options.h"
#include "tests/app/hold/land_tile_hold.h"

int main(int argc, char** argv) {
  using namespace nesoria;
  const auto processStart = std::chrono::steady_clock::now();
  std::vector<std::string> args(argv + 1, argv + argc);
  LandTileHoldPoint where = LandTileHoldPoint::StartUp;
  bool hold = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--test-hold-land-tile") continue;
    const std::string point = i + 1 < args.size() ? args[i + 1] : "";
    if (point != "start-up" && point != "flight") {
      std::cerr << "nesoria_hold: --test-hold-land-tile needs start-up or flight\n";
      return 2;
    }
    where = point == "flight" ? LandTileHoldPoint::Flight : LandTileHoldPoint::StartUp;
    hold = true;
    args.erase(args.begin() + i, args.begin() + i + 2);
    break;
  }
  const ParsedOptions parsed = ParseOptions(args);
  if (parsed.exitStatus) {
    std::cout << parsed.printed;
    if (!parsed.error.empty()) std::cerr << parsed.error << "\n";
    return *parsed.exitStatus;
  }
  std::unique_ptr<LandTileHold> held;
  RunHooks hooks;
  if (hold)
    hooks.wrapPump = [&](MessagePump pump, World& world, DesktopWindow& window) {
      held = std::make_unique<LandTileHold>(where, world, window, std::cout, std::cerr);
      return held->Wrap(std::move(pump));
    };
  return RunApplication(parsed.options, std::cout, std::cerr, processStart, hooks);
}
