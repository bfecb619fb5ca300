// Writes the place code fuzzer's seed corpus into the directory given: codes of a few
// places, with default and changed settings, and one wrapped over lines.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/place_code.h"
#include "random_landscape/nesoria_landscape.h"

int main(int argc, char** argv) {
  using namespace nesoria;
  if (argc != 2) {
    std::cerr << "usage: make_place_code_seeds DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  NesoriaLandscape n;
  ConfigureArchipelago(n);
  const WorldSettings defaults = SettingsOf(n, 1344, 50);
  Place plain;
  plain.settings = defaults;
  plain.x = 16;
  plain.z = 16;
  Place changed = plain;
  changed.settings.worldSeed = -7;
  changed.settings.shadows = true;
  changed.settings.islandDensity = 0.8f;
  SetSun(changed.settings, 120, 30);
  changed.x = -900.5f;
  changed.heading = 270;
  changed.pitch = -30;
  Place far = plain;  // the second layout, positions in double
  far.x = 1000000000.25;
  far.z = -2113929216;
  const std::string codes[] = {EncodePlace(plain, defaults), EncodePlace(changed, defaults),
                               EncodePlace(far, defaults)};
  int i = 0;
  for (const std::string& code : codes) {
    std::ofstream(dir / ("code-" + std::to_string(++i))) << code;
    std::string wrapped;
    for (size_t k = 0; k < code.size(); ++k)
      wrapped += code[k] + std::string(k % 9 == 8 ? "\n" : "");
    std::ofstream(dir / ("wrapped-" + std::to_string(i))) << wrapped;
  }
  return 0;
}
