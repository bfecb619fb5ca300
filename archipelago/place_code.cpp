// Place codes: a short text naming a place exactly, encoded and decoded with its checks.
#include "archipelago/place_code.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

#include "archipelago/archipelago_configuration.h"
#include "platform/base/saturating_cast.h"

namespace nesoria {

namespace {

// The farthest a layout-1 code carries the camera, frame units; layout 2 carries it to the
// world's edge. The highest it may be, frame units.
constexpr float cMaxDistance = 1e7f;
constexpr float cMaxHeight = float(cHighestCamera);

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

[[noreturn]] void Malformed(const std::string& why) { RefuseMalformedPlaceCode(why); }

}  // namespace

std::string EncodePlace(const Place& place, const WorldSettings& defaults) {
  if (!(std::abs(place.x) <= cWorldEdge && std::abs(place.z) <= cWorldEdge))
    throw PlaceCodeError(PlaceCodeFault::Malformed,
                         "No place code: the position lies beyond the edge of the world (" +
                             std::to_string(int64_t(cWorldEdge)) + " units out on either axis)");
  // Layout 1 wherever float32 carries the position exactly: the codes of places near the
  // start stay as they always were.
  const auto carriedAsFloat = [](double v) {
    return std::abs(v) <= double(cMaxDistance) && double(float(v)) == v;
  };
  const int layout =
      carriedAsFloat(place.x) && carriedAsFloat(place.z) ? cFirstPlaceLayout : cDoublePlaceLayout;
  PlaceCodeWriter w;
  w.Varint(place.settings.worldSeed);
  if (layout == cFirstPlaceLayout) {
    w.Float(float(place.x));
    w.Float(float(place.z));
  } else {
    w.Double(place.x);
    w.Double(place.z);
  }
  for (float f : {place.height, place.heading, place.pitch})
    w.Float(f);
  for (const SettingRow& c : PlaceSettings()) {
    std::visit(
        [&](auto member) {
          const auto& value = place.settings.*member;
          const auto& fallback = defaults.*member;
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, float>) {
            if (SameBits(value, fallback)) return;
            w.Byte(c.tag);
            w.Float(value);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            if (value == fallback) return;
            w.Byte(c.tag);
            w.Varint(value);
          } else if constexpr (std::is_same_v<T, bool>) {
            if (value == fallback) return;
            w.Byte(c.tag);
            w.Byte(value ? 1 : 0);
          } else {
            if (SameBits(value.x, fallback.x) && SameBits(value.y, fallback.y) &&
                SameBits(value.z, fallback.z) && SameBits(value.w, fallback.w))
              return;
            w.Byte(c.tag);
            for (float f : {value.x, value.y, value.z, value.w})
              w.Float(f);
          }
        },
        c.member);
  }
  return PlaceCodeText(w.bytes, layout);
}

TilePosition PlaceTile(const Place& place, int32_t landTileSize) {
  const double s = double(landTileSize);
  // As the archipelago finds the tile under its camera; it wraps around, so there are no
  // bounds to constrain the position to.
  return {SaturatingFloor(-place.x / s), SaturatingFloor(place.z / s)};
}

Place DecodePlace(const std::string& code, const WorldSettings& defaults) {
  int layout = cFirstPlaceLayout;
  const std::vector<uint8_t> bytes = PlaceCodePayload(code, &layout);
  PlaceCodeReader r{bytes};
  Place place;
  place.settings = defaults;
  place.settings.worldSeed = r.Varint();
  if (layout == cFirstPlaceLayout) {
    place.x = r.Float();
    place.z = r.Float();
  } else {
    place.x = r.Double();
    place.z = r.Double();
  }
  place.height = r.Float();
  place.heading = r.Float();
  place.pitch = r.Float();
  const double farthest = layout == cFirstPlaceLayout ? double(cMaxDistance) : cWorldEdge;
  if (!(std::abs(place.x) <= farthest && std::abs(place.z) <= farthest))
    Malformed(layout == cFirstPlaceLayout ? "the position is out of range"
                                          : "the position lies beyond the edge of the world");
  if (!(place.height >= 1 && place.height <= cMaxHeight)) Malformed("the height is out of range");
  if (!(place.heading >= 0 && place.heading < 360)) Malformed("the heading is out of range");
  if (!(place.pitch >= -90 && place.pitch <= 90)) Malformed("the pitch is out of range");

  const std::span<const SettingRow> carried = PlaceSettings();
  size_t next = 0;  // index into carried: tags come in increasing order, each at most once
  while (!r.AtEnd()) {
    const uint8_t tag = r.Byte();
    while (next < carried.size() && carried[next].tag < tag)
      ++next;
    if (next == carried.size() || carried[next].tag != tag)
      Malformed("setting " + std::to_string(tag) + " is unknown or repeated");
    std::visit(
        [&](auto member) {
          auto& value = place.settings.*member;
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, float>) {
            value = r.Float();
          } else if constexpr (std::is_same_v<T, int32_t>) {
            value = r.Varint();
          } else if constexpr (std::is_same_v<T, bool>) {
            const uint8_t b = r.Byte();
            if (b > 1) Malformed("a switch is neither on nor off");
            value = b == 1;
          } else {
            value = {r.Float(), r.Float(), r.Float(), r.Float()};
          }
        },
        carried[next].member);
    ++next;
  }
  // Settings the panel could not have made (out of range, not numbers) are not a place.
  if (!(Clamped(place.settings) == place.settings)) Malformed("a setting is out of range");
  return place;
}

}  // namespace nesoria
