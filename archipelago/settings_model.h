// The settings the F1 panel edits, as plain values, and their rules: the range of each, which
// of them alter generation (the land tiles must be made again) and which only the view, and
// the specified values that Reset gives back. The panel only draws this model; the main
// window applies it. Nothing here needs ImGui or a window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/math/vector_types.h"

namespace nesoria {

class NesoriaLandscape;

// A closed range of a setting.
struct SettingRange {
  float lo, hi;
};

// The ranges the panel offers and the model keeps values in.
inline constexpr SettingRange cDensityRange{0.0f, 1.0f};
inline constexpr SettingRange cAmplitudeRange{1, 80};  // property units; heights stay in 16 bits
inline constexpr SettingRange cRoughnessRange{0.0f, 0.95f};
inline constexpr SettingRange cErosionRateRange{0.0f, 1.0f};
inline constexpr SettingRange cRobustnessRange{0.1f, 10.0f};
inline constexpr SettingRange cSunAzimuthRange{0, 360};   // degrees
inline constexpr SettingRange cSunElevationRange{1, 90};  // degrees above the horizon
inline constexpr SettingRange cAmbientRange{0.0f, 1.0f};
inline constexpr SettingRange cWaveAmplitudeRange{0.0f, 2.0f};  // property units
inline constexpr SettingRange cSeaTransparencyRange{0.0f, 40.0f};
inline constexpr SettingRange cViewDistanceRange{448, 4480};  // world units: 0.5 to 5 land tiles
inline constexpr SettingRange cFieldOfViewRange{20, 120};     // degrees, horizontal
inline constexpr SettingRange cSpeedMultiplierRange{0.1f, 100.0f};

struct WorldSettings {
  // World.
  int32_t worldSeed = 0;
  // Islands.
  float islandDensity = 0;
  int32_t amplitudeMin = 0, amplitudeMax = 0;
  float roughnessMin = 0, roughnessMax = 0;
  // Erosion.
  bool rain = false;
  float erosionRate = 0, depositRate = 0;
  bool life = false;
  float robustness = 0;
  bool beaches = false;
  // Light: the direction the sunlight travels (towards the ground), as the landscape holds it.
  Vector4f lightDirection{};
  float ambient = 0;  // the ambient light islands are painted with
  bool shadows = false;
  // Sea.
  bool seaDynamic = false;
  float waveAmplitude = 0;
  float seaTransparency = 0;
  // View.
  float viewDistance = 0;  // the camera's depth of view, world units
  float focalLength = 0;   // the camera's
  bool wireframe = false;
  // The far field: islands out to the horizon beyond the depth of view (off as specified).
  bool horizon = false;
  // Flight.
  double speedMultiplier = 1;

  bool operator==(const WorldSettings&) const = default;
};

// The settings a place carries, one row each, in one table that the place codes, the sidecars
// and Compare read: each setting's tag in place codes (it never changes meaning; tags
// increase down the table), its name in sidecars, and whether a change of it alters
// generation (the land tiles are made again) or only the view. The world seed is not a row
// (codes and sidecars give it on its own); nor are the wireframe switch and the flight speed,
// which are ways of looking and not part of a place.
using SettingMember = std::variant<float WorldSettings::*, int32_t WorldSettings::*,
                                   bool WorldSettings::*, Vector4f WorldSettings::*>;
struct SettingRow {
  uint8_t tag;
  const char* name;
  bool generation;
  SettingMember member;
};
std::span<const SettingRow> PlaceSettings();

// What a change of settings asks for. Both may be true at once (Reset).
struct SettingsChange {
  bool generation = false;  // world seed, islands, erosion, light, sea transparency
  bool view = false;        // sea motion, view distance, field of view, wireframe, horizon, speed
  bool operator==(const SettingsChange&) const = default;
};
SettingsChange Compare(const WorldSettings& before, const WorldSettings& after);

// `s` with every value in its range and each minimum no greater than its maximum (the
// maximum follows the minimum). The light direction keeps its own length.
WorldSettings Clamped(WorldSettings s);

// The settings the program starts with: the configured archipelago's (SettingsOf), its view
// one and a half land tiles deep and a camera's own focal length. Place codes carry only what
// differs from them.
WorldSettings ProgramDefaultSettings();

// The generation and sea settings of a configured archipelago, its ambient light included
// (which the program paints its land tiles with); the view distance, focal length, wireframe
// and speed as given.
WorldSettings SettingsOf(const NesoriaLandscape& n, float viewDistance, float focalLength);
// Sets the generation settings on the landscape (its sea (beach) height stays as configured).
// Does not touch the tiles it holds, nor the ambient light, which land tiles keep their own
// of: the program sets that on each new tile.
void ApplyGenerationSettings(const WorldSettings& s, NesoriaLandscape& n);

// The sun as a user sees it: the compass direction the light comes from (0 along the
// landscape's +z, 90 along its +x) and its height above the horizon, both in degrees.
float SunAzimuth(const WorldSettings& s);
float SunElevation(const WorldSettings& s);
void SetSun(WorldSettings& s, float azimuthDegrees, float elevationDegrees);
// The horizontal field of view of the focal length, and the focal length of one, degrees.
float FieldOfView(const WorldSettings& s);
void SetFieldOfView(WorldSettings& s, float degrees);

// A world seed typed in a field or given as an option: a 32-bit signed decimal integer,
// nothing before or after it. std::nullopt for anything else.
std::optional<int32_t> ParseWorldSeed(const std::string& text);

// The settings the panel edits: the current ones and the specified ones.
class SettingsModel {
public:
  explicit SettingsModel(const WorldSettings& specified = {})
      : specified_(Clamped(specified)), current_(specified_) {}

  const WorldSettings& Current() const { return current_; }
  const WorldSettings& Specified() const { return specified_; }
  // Takes `next`, brought into range, and says what that changed.
  SettingsChange Set(const WorldSettings& next);
  // Back to the specified values, the world seed included.
  SettingsChange Reset() { return Set(specified_); }

private:
  WorldSettings specified_;
  WorldSettings current_;
};

}  // namespace nesoria
