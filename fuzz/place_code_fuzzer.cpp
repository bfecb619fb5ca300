// libFuzzer target: DecodePlace, the way in for place codes pasted from anywhere (the
// clipboard, --place, a bookmarks file). An input must give a place or a PlaceCodeError; any
// other exception aborts, and crashes and sanitizer reports are findings by themselves. A
// place it gives must be one the program can show and must survive being written and read
// again unchanged.
#include <cstdint>
#include <string>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/place_code.h"
#include "fuzz/fuzz_input.h"
#include "random_landscape/nesoria_landscape.h"

namespace {

const nesoria::WorldSettings& Defaults() {
  static const nesoria::WorldSettings defaults = [] {
    nesoria::NesoriaLandscape n;
    nesoria::ConfigureArchipelago(n);
    return nesoria::SettingsOf(n, 1344, 50);
  }();
  return defaults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nesoria;
  const std::string text(reinterpret_cast<const char*>(data), size);
  return RunInput([&] {
    try {
      const Place place = DecodePlace(text, Defaults());
      const Place again = DecodePlace(EncodePlace(place, Defaults()), Defaults());
      if (!(again == place)) Finding("a decoded place changed when written and read again");
    } catch (const PlaceCodeError&) {
    }
  });
}
