// The generation settings that differ from the program's, for sidecars.
#include "tile_export/settings_sidecar.h"

namespace nesoria {

nlohmann::json SettingsOfItsOwn(const WorldSettings& s) {
  const WorldSettings d = ProgramDefaultSettings();
  nlohmann::json own = nlohmann::json::object();
  const auto put = [&own](const char* name, auto value, auto fallback) {
    if (!(value == fallback)) own[name] = value;
  };
  put("island_density", s.islandDensity, d.islandDensity);
  put("amplitude_min", s.amplitudeMin, d.amplitudeMin);
  put("amplitude_max", s.amplitudeMax, d.amplitudeMax);
  put("roughness_min", s.roughnessMin, d.roughnessMin);
  put("roughness_max", s.roughnessMax, d.roughnessMax);
  put("rain", s.rain, d.rain);
  put("erosion_rate", s.erosionRate, d.erosionRate);
  put("deposit_rate", s.depositRate, d.depositRate);
  put("life", s.life, d.life);
  put("robustness", s.robustness, d.robustness);
  put("beaches", s.beaches, d.beaches);
  if (!(s.lightDirection == d.lightDirection)) {
    own["light_direction"] = {s.lightDirection.x, s.lightDirection.y, s.lightDirection.z};
    own["sun_azimuth_degrees"] = SunAzimuth(s);
    own["sun_elevation_degrees"] = SunElevation(s);
  }
  put("ambient", s.ambient, d.ambient);
  put("shadows", s.shadows, d.shadows);
  put("sea_transparency", s.seaTransparency, d.seaTransparency);
  return own;
}

}  // namespace nesoria
