// The generation settings that differ from the program's, for sidecars.
#include "tile_export/settings_sidecar.h"

#include <type_traits>
#include <variant>

namespace nesoria {

nlohmann::json SettingsOfItsOwn(const WorldSettings& s) {
  const WorldSettings d = ProgramDefaultSettings();
  nlohmann::json own = nlohmann::json::object();
  for (const SettingRow& row : PlaceSettings()) {
    if (!row.generation) continue;
    std::visit(
        [&](auto member) {
          const auto& value = s.*member;
          if (value == d.*member) return;
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Vector4f>) {
            // The light's direction, and the sun as a user sees it.
            own[row.name] = {value.x, value.y, value.z};
            own["sun_azimuth_degrees"] = SunAzimuth(s);
            own["sun_elevation_degrees"] = SunElevation(s);
          } else {
            own[row.name] = value;
          }
        },
        row.member);
  }
  return own;
}

}  // namespace nesoria
