// The settings an export's tiles were made with, as its sidecars name them: the generation
// settings of a place (--place) that differ from the program's, so that a sidecar says how to
// make the same tiles again. An export at the program's settings names none.
#pragma once

#include <nlohmann/json.hpp>

#include "archipelago/settings_model.h"

namespace nesoria {

// The generation settings of `settings` that differ from ProgramDefaultSettings() (the world
// seed aside: sidecars give it on its own), by name ("amplitude_max": 60, ...); an empty
// object when none does. The view's settings make no tile and are left out.
nlohmann::json SettingsOfItsOwn(const WorldSettings& settings);

}  // namespace nesoria
