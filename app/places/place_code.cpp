/*
 * Turns a camera position and its world settings into a short line of text and back. EncodePlace
 * packs the seed, five floats and the settings that differ from the defaults into bytes, appends a
 * CRC-32 and spells the result in base 32 behind a version prefix. DecodePlace undoes this in
 * reverse, testing version, characters, length and checksum before it interprets a single field.
 * Both directions walk the same settings table and need the same defaults, because a setting left
 * out of the code is filled in from the decoder's defaults. Refusals are thrown as PlaceCodeError.
 */
#include "app/places/place_code.h"

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

#include "archipelago/generator_version.h"

namespace nesoria {

namespace {

// A character's index is its five-bit value: 'A' is 10 and 'Z' is 31. I, L, O and U are left out;
// Digit reads the first three as 1, 1 and 0 and refuses U.
constexpr char cAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// The farthest and highest a camera may be carried, frame units: far beyond anything the
// program flies to (it brings a camera sent farther back to cFarthestPosition).
constexpr float cMaxDistance = 1e7f;
constexpr float cMaxHeight = 1e6f;
// Seed varint (at least 1 byte), five float32s, the checksum.
constexpr size_t cShortestPayload = 1 + 5 * 4 + 4;

// The settings a code may carry, each with a tag that never changes meaning. Wireframe and
// speed are not places.
using Member = std::variant<float WorldSettings::*, int32_t WorldSettings::*, bool WorldSettings::*,
                            Vector4f WorldSettings::*>;
struct Carried {
  uint8_t tag;
  Member member;
};
// Must stay in increasing tag order: EncodePlace writes in table order and DecodePlace only
// searches forward. A new setting goes at the end with a fresh tag, and the array size grows with
// it.
const std::array<Carried, 20> cCarried{{
    {1, &WorldSettings::islandDensity},
    {2, &WorldSettings::amplitudeMin},
    {3, &WorldSettings::amplitudeMax},
    {4, &WorldSettings::roughnessMin},
    {5, &WorldSettings::roughnessMax},
    {6, &WorldSettings::rain},
    {7, &WorldSettings::erosionRate},
    {8, &WorldSettings::depositRate},
    {9, &WorldSettings::life},
    {10, &WorldSettings::robustness},
    {11, &WorldSettings::beaches},
    {12, &WorldSettings::lightDirection},
    {13, &WorldSettings::ambient},
    {14, &WorldSettings::shadows},
    {15, &WorldSettings::seaDynamic},
    {16, &WorldSettings::waveAmplitude},
    {17, &WorldSettings::seaTransparency},
    {18, &WorldSettings::viewDistance},
    {19, &WorldSettings::focalLength},
    {20, &WorldSettings::horizon},
}};

// Works bit by bit, without a table; the mask 0 - (crc & 1) is all ones or zero, so the polynomial
// is applied only when a one is shifted out. The inversion on entry undoes the one on exit, so
// passing an earlier result as `crc` continues it as if both buffers were one.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string Prefix(int32_t version) { return "N" + std::to_string(version) + "-"; }

// --- Writing --------------------------------------------------------------------------------

struct Writer {
  std::vector<uint8_t> bytes;
  void Byte(uint8_t b) { bytes.push_back(b); }
  // Writes seven bits a byte, lowest first, with the top bit set while more follow. For example,
  // 300 becomes 600 by zigzag and is written as D8 04, while -3 becomes 5 and takes one byte. The
  // longest value takes five bytes.
  void Varint(int32_t v) {
    uint32_t z = (uint32_t(v) << 1) ^ uint32_t(v >> 31);  // zigzag: small magnitudes, few bytes
    while (z >= 0x80) {
      Byte(uint8_t(z | 0x80));
      z >>= 7;
    }
    Byte(uint8_t(z));
  }
  void Word(uint32_t w) {
    for (int i = 0; i < 4; ++i)
      Byte(uint8_t(w >> (8 * i)));
  }
  void Float(float f) { Word(std::bit_cast<uint32_t>(f)); }
};

// Compares patterns because == would call 0.0 and -0.0 equal, and the code would then lose the
// difference.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Takes five bits at a time from the top, carrying at most four over to the next byte; used bits
// simply shift out of `buffer`. A last partial group is filled with zeros: the single byte FF
// gives 11111 and 11100, "ZW".
std::string Base32(const std::vector<uint8_t>& bytes) {
  std::string text;
  uint32_t buffer = 0;
  int bits = 0;
  for (uint8_t b : bytes) {
    buffer = (buffer << 8) | b;
    bits += 8;
    while (bits >= 5) {
      text += cAlphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) text += cAlphabet[(buffer << (5 - bits)) & 31];
  return text;
}

// --- Reading --------------------------------------------------------------------------------

[[noreturn]] void Refuse(PlaceCodeFault fault, const std::string& why) {
  throw PlaceCodeError(fault, "Place code refused: " + why);
}

[[noreturn]] void Malformed(const std::string& why) {
  Refuse(PlaceCodeFault::Malformed, "it is malformed (" + why + ")");
}

int Digit(char c) {
  switch (c) {
    case 'O':
      return 0;
    case 'I':
    case 'L':
      return 1;
    default:
      break;
  }
  const char* p = std::strchr(cAlphabet, c);
  // strchr also finds the terminator, so without this test a zero character would count as digit
  // 32.
  return c != '\0' && p ? int(p - cAlphabet) : -1;
}

struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool AtEnd() const { return at >= bytes.size(); }
  uint8_t Byte() {
    if (AtEnd()) Malformed("it ends too soon");
    return bytes[at++];
  }
  int32_t Varint() {
    uint32_t z = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = Byte();
      // The fifth byte has room for only four more bits. The mask covers the continuation bit too,
      // so the loop cannot go on to a sixth byte.
      if (shift == 28 && (b & 0xF0)) Malformed("a number does not fit in 32 bits");
      z |= uint32_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    return int32_t(z >> 1) ^ -int32_t(z & 1);
  }
  float Float() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
      w |= uint32_t(Byte()) << (8 * i);
    return std::bit_cast<float>(w);
  }
};

}  // namespace

std::string EncodePlace(const Place& place, const WorldSettings& defaults) {
  Writer w;
  w.Varint(place.settings.worldSeed);
  for (float f : {place.x, place.z, place.height, place.heading, place.pitch})
    w.Float(f);
  for (const Carried& c : cCarried) {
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
  const std::string prefix = Prefix(cGeneratorVersion);
  // The checksum runs over the prefix and then the payload, so it covers the version digits as
  // well. It must be taken before Word appends it to the same bytes.
  const uint32_t crc = Crc32(w.bytes.data(), w.bytes.size(),
                             Crc32(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size()));
  w.Word(crc);
  return prefix + Base32(w.bytes);
}

Place DecodePlace(const std::string& code, const WorldSettings& defaults) {
  std::string text;
  for (char c : code)
    if (!std::isspace(static_cast<unsigned char>(c)))
      text += char(std::toupper(static_cast<unsigned char>(c)));
  if (text.empty()) Malformed("it is empty");

  // "N<version>-": the version is read before anything else, since another version's
  // payload may have another layout.
  size_t digits = 1;
  // Stops after nine digits, so stoll cannot overflow; a tenth digit then stands where '-' must be
  // and the code is refused. For "N12-" `digits` ends at 3, the index of the dash.
  while (digits < text.size() && digits < 10 &&
         std::isdigit(static_cast<unsigned char>(text[digits])))
    ++digits;
  if (text[0] != 'N' || digits == 1 || digits >= text.size() || text[digits] != '-')
    Malformed("a place code begins with " + Prefix(cGeneratorVersion));
  const int64_t version = std::stoll(text.substr(1, digits - 1));
  if (version != cGeneratorVersion)
    Refuse(PlaceCodeFault::OtherVersion,
           "it is from generator version " + std::to_string(version) + " and this program's is " +
               std::to_string(cGeneratorVersion) + ": its islands would not be the same");
  const std::string prefix = text.substr(0, digits + 1);
  const std::string payload = text.substr(digits + 1);

  std::vector<uint8_t> bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : payload) {
    const int d = Digit(c);
    if (d < 0) Malformed(std::string("'") + c + "' is not one of its characters");
    buffer = (buffer << 5) | uint32_t(d);
    bits += 5;
    if (bits >= 8) {
      bytes.push_back(uint8_t(buffer >> (bits - 8)));
      bits -= 8;
    }
  }
  // Also keeps the subtractions of 4 below from wrapping. The shortest payload, 25 bytes, is 200
  // bits or 40 characters.
  if (bytes.size() < cShortestPayload) Malformed("it is too short");
  // Bits left over past the last byte are zero in any code written: others are a wrong last
  // character, as a checksum would find.
  const bool leftoverClean = (buffer & ((1u << bits) - 1)) == 0;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
    stored |= uint32_t(bytes[bytes.size() - 4 + size_t(i)]) << (8 * i);
  // With the checksum cut off, the end of `bytes` is the end of the settings, which is what AtEnd
  // relies on.
  bytes.resize(bytes.size() - 4);
  const uint32_t crc = Crc32(bytes.data(), bytes.size(),
                             Crc32(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size()));
  if (crc != stored || !leftoverClean)
    Refuse(PlaceCodeFault::BadChecksum,
           "its checksum does not match (a character is wrong, missing or extra)");

  Reader r{bytes};
  Place place;
  place.settings = defaults;
  place.settings.worldSeed = r.Varint();
  place.x = r.Float();
  place.z = r.Float();
  place.height = r.Float();
  place.heading = r.Float();
  place.pitch = r.Float();
  // These tests are written as "not within range" so that a NaN, for which every comparison is
  // false, is refused too.
  if (!(std::abs(place.x) <= cMaxDistance && std::abs(place.z) <= cMaxDistance))
    Malformed("the position is out of range");
  if (!(place.height >= 1 && place.height <= cMaxHeight)) Malformed("the height is out of range");
  if (!(place.heading >= 0 && place.heading < 360)) Malformed("the heading is out of range");
  if (!(place.pitch >= -90 && place.pitch <= 90)) Malformed("the pitch is out of range");

  size_t next = 0;  // index into cCarried: tags come in increasing order, each at most once
  while (!r.AtEnd()) {
    const uint8_t tag = r.Byte();
    // After tag 3, `next` is 3; tag 7 moves it to 6, where it matches. A second 3 would meet tag 4
    // there and be refused, as would a tag past the table's end.
    while (next < cCarried.size() && cCarried[next].tag < tag)
      ++next;
    if (next == cCarried.size() || cCarried[next].tag != tag)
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
            // A braced list is evaluated left to right, so the floats are read in the order they
            // were written; arguments in parentheses would not promise that.
            value = {r.Float(), r.Float(), r.Float(), r.Float()};
          }
        },
        cCarried[next].member);
    ++next;
  }
  // Settings the panel could not have made (out of range, not numbers) are not a place.
  if (!(Clamped(place.settings) == place.settings)) Malformed("a setting is out of range");
  return place;
}

}  // namespace nesoria
