// The outer form of place codes, apart from what a place holds (archipelago/place_code.h), so
// that the tools can read a code's world too: "N<generator version>-" (layout 1) or
// "N<generator version>.<layout>-" (layout 2: positions in double), then the payload and
// its CRC-32 (of the prefix's bytes and the payload) in Crockford's base 32 (digits and
// capitals without I, L, O and U; read in either case, with I and L as 1 and O as 0).
// Whitespace and line breaks anywhere are ignored. The payload begins with the world seed
// (a zigzag varint); its fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace nesoria {

// Why a code was refused.
enum class PlaceCodeFault { Malformed, OtherVersion, BadChecksum };

// A refused code; what() is one line that says which fault it is.
class PlaceCodeError : public std::runtime_error {
public:
  PlaceCodeError(PlaceCodeFault fault, const std::string& message)
      : std::runtime_error(message), fault_(fault) {}
  PlaceCodeFault Fault() const { return fault_; }

private:
  PlaceCodeFault fault_;
};

// The shortest payload a place has: the seed varint (at least a byte), five float32s (the
// camera's x, z, height, heading and pitch) and the checksum.
inline constexpr size_t cShortestPlacePayload = 1 + 5 * 4 + 4;

// Throws PlaceCodeError "Place code refused: it is malformed (<why>)".
[[noreturn]] void RefuseMalformedPlaceCode(const std::string& why);

// The payload's fields, written little-endian.
struct PlaceCodeWriter {
  std::vector<uint8_t> bytes;
  void Byte(uint8_t b) { bytes.push_back(b); }
  void Varint(int32_t v);  // zigzag: small magnitudes, few bytes
  void Word(uint32_t w);
  void Float(float f);
  void Double(double d);
};

// The payload's fields read back; reading past the end refuses the code as malformed.
struct PlaceCodeReader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool AtEnd() const { return at >= bytes.size(); }
  uint8_t Byte();
  int32_t Varint();
  float Float();
  double Double();
};

// The first layout of the payload, and the one that carries x and z in double.
inline constexpr int cFirstPlaceLayout = 1;
inline constexpr int cDoublePlaceLayout = 2;

// The code of `payload` at this generator's version, in `layout`.
std::string PlaceCodeText(const std::vector<uint8_t>& payload, int layout = cFirstPlaceLayout);

// The payload of `code`, its checksum checked and taken off. Throws PlaceCodeError for a code
// of another generator version, one whose checksum does not match, and one that is malformed
// (empty, not "N<version>-", a layout this program does not read, characters outside the
// alphabet, shorter than a place). `layout`, when given, receives the code's layout.
std::vector<uint8_t> PlaceCodePayload(const std::string& code, int* layout = nullptr);

// The world seed a code names (its first field), read as PlaceCodePayload reads the code.
int32_t PlaceCodeWorld(const std::string& code);

}  // namespace nesoria
