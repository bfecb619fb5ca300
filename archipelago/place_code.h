// Place codes: a short text that names a place exactly, to hand to someone else or to come
// back to. It carries the generator's version, the world seed, every setting that differs
// from the program's defaults (so the receiver sees the same islands, lit and seen alike),
// the camera's position, heading and pitch, and a checksum.
//
// The text is "N<generator version>-" (layout 1) or "N<generator version>.2-" (layout 2)
// followed by the payload in Crockford's base 32 (digits and capitals without I, L, O and U;
// read in either case, with I and L as 1 and O as 0). Whitespace and line breaks anywhere
// are ignored, so a code survives wrapping in a mail. The payload, little-endian:
//   world seed                       zigzag varint
//   x, z                             layout 1: float32 each, frame units, within 1e7;
//                                    layout 2: float64 each, frame units, within the world
//                                    (cWorldEdge)
//   height above ground or sea       float32, frame units
//   heading, pitch                   float32 each, degrees
//   settings that differ             each a tag byte and its value (tags increasing)
//   checksum                         CRC-32 of the prefix's bytes and everything above
#pragma once

#include <cstdint>
#include <string>

#include "archipelago/place_code_frame.h"  // PlaceCodeError and the code's outer form
#include "archipelago/settings_model.h"

namespace nesoria {

// Where a place is and what world it shows. The wireframe switch and the flight speed are
// ways of looking, not part of a place: codes carry neither.
struct Place {
  WorldSettings settings;
  double x = 0, z = 0;  // frame units
  float height = 6;     // frame units above the ground or the sea, at least 1
  float heading = 0;    // degrees, as HeadingDegrees gives it
  float pitch = 0;      // degrees above the horizon, -90 to 90
  bool operator==(const Place&) const = default;
};

// A land tile's grid position: x east, z north, as the tools take it.
struct TilePosition {
  int32_t x = 0, z = 0;
  bool operator==(const TilePosition&) const = default;
};

// The land tile under a place's camera, of land tiles `landTileSize` terrain units a side: the
// tile the archipelago finds under its camera there (TiledRndLandscape::CameraPosition, whose
// arithmetic this is). The frame's x runs west: terrain x is -x, terrain z is z.
TilePosition PlaceTile(const Place& place, int32_t landTileSize);

// The code of `place` against the program's `defaults`: only settings that differ from them
// are written. The wireframe switch and speed are left out. Layout 1 where float32 carries
// the position exactly (the codes of every place near the start stay as they always were),
// layout 2 elsewhere. A position that no code carries (beyond the world's edge, or not a
// number) throws PlaceCodeError (Malformed) with the reason: it is never clamped.
std::string EncodePlace(const Place& place, const WorldSettings& defaults);

// The place a code names, its settings the `defaults` with the code's own values on top (the
// defaults' wireframe and speed kept). Throws PlaceCodeError for a code of another generator
// version, one whose checksum does not match, and one that is malformed (not a place code,
// cut short, characters outside the alphabet, an unknown layout, values out of range, a
// position beyond the world's edge).
Place DecodePlace(const std::string& code, const WorldSettings& defaults);

}  // namespace nesoria
