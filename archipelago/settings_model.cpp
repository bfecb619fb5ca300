// The F1 panel's settings as plain values: their ranges, and whether a change alters generation.
#include "archipelago/settings_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "archipelago/archipelago_configuration.h"
#include "platform/scene/camera.h"
#include "random_landscape/base_random_hds.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

namespace {

// Keeps the settings within their ranges, tells what a change of them affects, and moves them to
// and from a landscape. SettingsOf reads a landscape into plain values, SettingsModel::Set clamps
// new ones, compares them with the current ones and stores them, and ApplyGenerationSettings
// writes the generation settings back. One table of rows serves both Compare and the place codes.
// Sun angles and field of view are not stored: they are worked out from the light direction and
// the focal length, and setting them overwrites those.
float Clamp(float v, SettingRange r) { return std::isnan(v) ? r.lo : std::clamp(v, r.lo, r.hi); }

// The bounds are floats cut to whole numbers, so a range for an integer setting needs whole
// bounds, as cAmplitudeRange has (1 and 80).
int32_t Clamp(int32_t v, SettingRange r) { return std::clamp(v, int32_t(r.lo), int32_t(r.hi)); }

// Degrees in a radian: multiply to get degrees, divide to get radians.
constexpr double cDegrees = 180 / std::numbers::pi;

constexpr bool cGeneration = true, cView = false;
// Tags must increase down the table: EncodePlace writes in this order and DecodePlace only moves
// forward, refusing a tag that comes late. A new setting also needs its line in SettingsOf, a
// range in Clamped if it has one, and a place in ApplyGenerationSettings if the landscape
// generates from it.
const SettingRow cPlaceSettings[] = {
    {1, "island_density", cGeneration, &WorldSettings::islandDensity},
    {2, "amplitude_min", cGeneration, &WorldSettings::amplitudeMin},
    {3, "amplitude_max", cGeneration, &WorldSettings::amplitudeMax},
    {4, "roughness_min", cGeneration, &WorldSettings::roughnessMin},
    {5, "roughness_max", cGeneration, &WorldSettings::roughnessMax},
    {6, "rain", cGeneration, &WorldSettings::rain},
    {7, "erosion_rate", cGeneration, &WorldSettings::erosionRate},
    {8, "deposit_rate", cGeneration, &WorldSettings::depositRate},
    {9, "life", cGeneration, &WorldSettings::life},
    {10, "robustness", cGeneration, &WorldSettings::robustness},
    {11, "beaches", cGeneration, &WorldSettings::beaches},
    {12, "light_direction", cGeneration, &WorldSettings::lightDirection},
    {13, "ambient", cGeneration, &WorldSettings::ambient},
    {14, "shadows", cGeneration, &WorldSettings::shadows},
    {15, "sea_dynamic", cView, &WorldSettings::seaDynamic},
    {16, "wave_amplitude", cView, &WorldSettings::waveAmplitude},
    {17, "sea_transparency", cGeneration, &WorldSettings::seaTransparency},
    {18, "view_distance", cView, &WorldSettings::viewDistance},
    {19, "focal_length", cView, &WorldSettings::focalLength},
    {20, "horizon", cView, &WorldSettings::horizon},
};

}  // namespace

std::span<const SettingRow> PlaceSettings() { return cPlaceSettings; }

SettingsChange Compare(const WorldSettings& a, const WorldSettings& b) {
  SettingsChange c;
  // The seed, the wireframe switch and the speed have no row in the table, so they are compared by
  // hand; a field added to WorldSettings without a row needs the same.
  c.generation = a.worldSeed != b.worldSeed;
  c.view = a.wireframe != b.wireframe || a.speedMultiplier != b.speedMultiplier;
  for (const SettingRow& row : cPlaceSettings) {
    const bool changed =
        std::visit([&](auto member) { return !(a.*member == b.*member); }, row.member);
    (row.generation ? c.generation : c.view) |= changed;
  }
  return c;
}

// DecodePlace refuses a code whose settings this would alter, so values already in range must come
// back exactly as they were, not recomputed.
WorldSettings Clamped(WorldSettings s) {
  // Clamp turns a float that is not a number into the low end of its range; std::clamp alone would
  // hand it back unchanged.
  s.islandDensity = Clamp(s.islandDensity, cDensityRange);
  s.amplitudeMin = Clamp(s.amplitudeMin, cAmplitudeRange);
  // Both are in range before the larger is taken, so the result is too. A minimum of 50 with a
  // maximum of 20 gives 50 and 50.
  s.amplitudeMax = std::max(s.amplitudeMin, Clamp(s.amplitudeMax, cAmplitudeRange));
  s.roughnessMin = Clamp(s.roughnessMin, cRoughnessRange);
  s.roughnessMax = std::max(s.roughnessMin, Clamp(s.roughnessMax, cRoughnessRange));
  s.erosionRate = Clamp(s.erosionRate, cErosionRateRange);
  s.depositRate = Clamp(s.depositRate, cErosionRateRange);
  s.robustness = Clamp(s.robustness, cRobustnessRange);
  s.ambient = Clamp(s.ambient, cAmbientRange);
  // A light straight down has no azimuth, one without length no direction at all: those,
  // and lights from near or below the horizon, are brought to the nearest direction the
  // panel can show.
  const Vector3f d = XYZ(s.lightDirection);
  const float length = Length(d);
  // The negated comparison catches a length that is not a number as well as zero. Such a light is
  // replaced by one from straight overhead.
  if (!(length > 0) || !std::isfinite(length)) {
    SetSun(s, 0, cSunElevationRange.hi);
  } else {
    // Light travels down, so the sun's height is the opposite of y. The inner clamp keeps a ratio
    // rounded just past 1 from making asin return NaN.
    const float elevation = float(std::asin(std::clamp(-d.y / length, -1.0f, 1.0f)) * cDegrees);
    // Only a direction outside the range is rebuilt, at unit length. Light along +z has elevation
    // 0 and azimuth 180, so the sun is raised to 1 degree at azimuth 180.
    if (elevation < cSunElevationRange.lo || elevation > cSunElevationRange.hi)
      SetSun(s, SunAzimuth(s), std::clamp(elevation, cSunElevationRange.lo, cSunElevationRange.hi));
  }
  s.waveAmplitude = Clamp(s.waveAmplitude, cWaveAmplitudeRange);
  s.seaTransparency = Clamp(s.seaTransparency, cSeaTransparencyRange);
  s.viewDistance = Clamp(s.viewDistance, cViewDistanceRange);
  // The field of view is computed from this just below, so a focal length that is zero, negative
  // or not finite is first replaced by that of 60 degrees.
  if (!(s.focalLength > 0) || !std::isfinite(s.focalLength))
    s.focalLength = FocalLengthOfFieldOfView(60);
  const float fov = FieldOfView(s);
  if (fov < cFieldOfViewRange.lo || fov > cFieldOfViewRange.hi)
    SetFieldOfView(s, std::clamp(fov, cFieldOfViewRange.lo, cFieldOfViewRange.hi));
  // The bounds are floats widened to double, so a speed of 0.1 comes back as 0.1f, about
  // 0.1000000015.
  s.speedMultiplier = std::isnan(s.speedMultiplier)
                          ? 1.0
                          : std::clamp(s.speedMultiplier, double(cSpeedMultiplierRange.lo),
                                       double(cSpeedMultiplierRange.hi));
  return s;
}

WorldSettings ProgramDefaultSettings() {
  // As the program's window makes them, on a landscape of our own.
  NesoriaLandscape n;
  n.SetDepth(7);
  ConfigureArchipelago(n);
  // Needs the configured landscape, since the tile size is read from it.
  const float depthOfView = float(n.LandTileSize()) * cFrameScale * 1.5f;
  // The model brings the values into range. DecodePlace starts from the defaults it is given, so
  // one out of range would get codes refused that do not replace it.
  return SettingsModel(SettingsOf(n, depthOfView, Camera().FocalLength())).Specified();
}

// Wireframe, horizon and speed are not read from anywhere: they keep the initial values of
// WorldSettings, which are off, off and 1.
WorldSettings SettingsOf(const NesoriaLandscape& n, float viewDistance, float focalLength) {
  WorldSettings s;
  s.worldSeed = n.WorldSeed();
  s.islandDensity = n.IslandDensity();
  s.amplitudeMin = n.AmplitudeMin();
  s.amplitudeMax = n.AmplitudeMax();
  s.roughnessMin = n.RoughnessMin();
  s.roughnessMax = n.RoughnessMax();
  s.rain = n.ErosionByRain().Enabled;
  s.erosionRate = n.ErosionByRain().ErosionRate;
  s.depositRate = n.ErosionByRain().DepositRate;
  s.life = n.ErosionByLife().Enabled;
  s.robustness = n.ErosionByLife().Robustness;
  s.beaches = n.ErosionBySea().Enabled;
  s.lightDirection = n.LightDirection();
  // The program sets it on every land tile it makes (the landscape does not pass it on).
  s.ambient = n.AmbientLight();
  s.shadows = n.Shadows();
  s.seaDynamic = n.SeaDynamic();
  s.waveAmplitude = n.WaveAmplitude();
  s.seaTransparency = n.SeaTransparency();
  s.viewDistance = viewDistance;
  s.focalLength = focalLength;
  return s;
}

// Sea motion and wave amplitude, which the table marks as view settings, are not set here.
void ApplyGenerationSettings(const WorldSettings& s, NesoriaLandscape& n) {
  n.SetWorldSeed(s.worldSeed);
  n.SetIslandDensity(s.islandDensity);
  n.SetAmplitudeMin(s.amplitudeMin);
  n.SetAmplitudeMax(s.amplitudeMax);
  n.SetRoughnessMin(s.roughnessMin);
  n.SetRoughnessMax(s.roughnessMax);
  n.SetErosionByRain({s.rain, s.erosionRate, s.depositRate});
  n.SetErosionByLife({s.life, s.robustness});
  // Read, altered and written back whole, so that only the switch changes.
  SeaErosion sea = n.ErosionBySea();
  sea.Enabled = s.beaches;
  n.SetErosionBySea(sea);
  // The setter normalises: a direction read back from the landscape is set only when it
  // changed, so that the specified one is never rounded again.
  if (!(n.LightDirection() == s.lightDirection)) n.SetLightDirection(s.lightDirection);
  n.SetShadows(s.shadows);
  n.SetSeaTransparency(s.seaTransparency);
}

float SunAzimuth(const WorldSettings& s) {
  // The sun lies against the direction its light travels.
  const double a = std::atan2(-double(s.lightDirection.x), -double(s.lightDirection.z)) * cDegrees;
  // atan2 gives -180 to 180; a negative angle is brought round, so -90 becomes 270.
  return float(a < 0 ? a + 360 : a);
}

float SunElevation(const WorldSettings& s) {
  const Vector3f d = XYZ(s.lightDirection);
  const float length = Length(d);
  // Overhead, matching what Clamped puts in place of a direction without length.
  if (!(length > 0)) return 90;
  return float(std::asin(std::clamp(-d.y / length, -1.0f, 1.0f)) * cDegrees);
}

// The inverse of SunAzimuth and SunElevation, at unit length; the signs turn the sun's place into
// the way its light travels. Azimuth 90 and elevation 30 give about (-0.87, -0.5, 0). No range is
// applied here.
void SetSun(WorldSettings& s, float azimuthDegrees, float elevationDegrees) {
  const double az = azimuthDegrees / cDegrees, el = elevationDegrees / cDegrees;
  s.lightDirection = {float(-std::cos(el) * std::sin(az)), float(-std::sin(el)),
                      float(-std::cos(el) * std::cos(az)), 0};
}

float FieldOfView(const WorldSettings& s) { return FieldOfViewOfFocalLength(s.focalLength); }

void SetFieldOfView(WorldSettings& s, float degrees) {
  s.focalLength = FocalLengthOfFieldOfView(degrees);
}

std::optional<int32_t> ParseWorldSeed(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading space or plus sign and reports overflow, so "2147483648" fails.
  // Comparing with the end refuses trailing text, as in "12a".
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

SettingsChange SettingsModel::Set(const WorldSettings& next) {
  const WorldSettings clamped = Clamped(next);
  // Compared after clamping and before the current settings are replaced. With ambient at 1,
  // asking for 1.5 gives 1 again and reports no change.
  const SettingsChange change = Compare(current_, clamped);
  current_ = clamped;
  return change;
}

}  // namespace nesoria
