// Place codes' prefix, base 32, checksum and field encoding.
#include "archipelago/place_code_frame.h"

#include <bit>
#include <cctype>
#include <cstring>

#include "archipelago/generator_version.h"

namespace nesoria {

namespace {

// Turns a payload of bytes into the text of a place code and back, refusing text that fails its
// checks. Writing goes from PlaceCodeWriter's fields to PlaceCodeText, which appends a CRC-32 and
// spells the result in base 32 behind the prefix. Reading goes the other way: PlaceCodePayload
// checks prefix, version, layout, length and checksum, in that order, before PlaceCodeReader picks
// out the fields. Both directions must agree on byte order, bit order and what the checksum
// covers, or codes already handed out can no longer be read.
constexpr char cAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// Works a bit at a time, lowest bit first. The inversion on entry undoes the one on return, so
// passing an earlier result as `crc` continues it: the prefix's CRC fed into the payload's equals
// one taken over both joined.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string Prefix(int32_t version, int layout = cFirstPlaceLayout) {
  return "N" + std::to_string(version) +
         (layout == cFirstPlaceLayout ? "" : "." + std::to_string(layout)) + "-";
}

// Takes bits from the top, five to a character. At most 12 are pending, so older ones may fall off
// the buffer. Zero bits fill up the last character: the byte 0xFF gives 31, then its last three
// bits shifted to 28, so "ZW".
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

[[noreturn]] void Refuse(PlaceCodeFault fault, const std::string& why) {
  throw PlaceCodeError(fault, "Place code refused: " + why);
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
  // strchr also finds the terminating zero, so '\0' is ruled out by hand. Letters must already be
  // capitals, as PlaceCodePayload makes them.
  const char* p = std::strchr(cAlphabet, c);
  return c != '\0' && p ? int(p - cAlphabet) : -1;
}

}  // namespace

void RefuseMalformedPlaceCode(const std::string& why) {
  Refuse(PlaceCodeFault::Malformed, "it is malformed (" + why + ")");
}

void PlaceCodeWriter::Varint(int32_t v) {
  // The sign moves to the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. So -65 becomes 129 and is
  // written as 0x81, 0x01: low seven bits first, the top bit saying that more follow.
  uint32_t z = (uint32_t(v) << 1) ^ uint32_t(v >> 31);
  while (z >= 0x80) {
    Byte(uint8_t(z | 0x80));
    z >>= 7;
  }
  Byte(uint8_t(z));
}

void PlaceCodeWriter::Word(uint32_t w) {
  for (int i = 0; i < 4; ++i)
    Byte(uint8_t(w >> (8 * i)));
}

void PlaceCodeWriter::Float(float f) { Word(std::bit_cast<uint32_t>(f)); }

void PlaceCodeWriter::Double(double d) {
  const uint64_t w = std::bit_cast<uint64_t>(d);
  Word(uint32_t(w));
  Word(uint32_t(w >> 32));
}

uint8_t PlaceCodeReader::Byte() {
  if (AtEnd()) RefuseMalformedPlaceCode("it ends too soon");
  return bytes[at++];
}

int32_t PlaceCodeReader::Varint() {
  uint32_t z = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = Byte();
    // The fifth byte has room for four bits only. Refusing its upper half also refuses a
    // continuation bit, so the loop ends here at the latest.
    if (shift == 28 && (b & 0xF0)) RefuseMalformedPlaceCode("a number does not fit in 32 bits");
    z |= uint32_t(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  return int32_t(z >> 1) ^ -int32_t(z & 1);
}

float PlaceCodeReader::Float() {
  uint32_t w = 0;
  for (int i = 0; i < 4; ++i)
    w |= uint32_t(Byte()) << (8 * i);
  return std::bit_cast<float>(w);
}

double PlaceCodeReader::Double() {
  uint64_t w = 0;
  // Each byte is widened before the shift, which reaches 56 bits.
  for (int i = 0; i < 8; ++i)
    w |= uint64_t(Byte()) << (8 * i);
  return std::bit_cast<double>(w);
}

std::string PlaceCodeText(const std::vector<uint8_t>& payload, int layout) {
  const std::string prefix = Prefix(cGeneratorVersion, layout);
  PlaceCodeWriter w{payload};
  w.Word(Crc32(payload.data(), payload.size(),
               Crc32(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size())));
  return prefix + Base32(w.bytes);
}

std::vector<uint8_t> PlaceCodePayload(const std::string& code, int* layoutFound) {
  std::string text;
  for (char c : code)
    if (!std::isspace(static_cast<unsigned char>(c)))
      text += char(std::toupper(static_cast<unsigned char>(c)));
  if (text.empty()) RefuseMalformedPlaceCode("it is empty");

  // "N<version>-": the version is read before anything else, since another version's
  // payload may have another layout.
  size_t digits = 1;
  // Nine digits at most, so the conversion below cannot overflow; a tenth stands where '-' must be
  // and is refused.
  while (digits < text.size() && digits < 10 &&
         std::isdigit(static_cast<unsigned char>(text[digits])))
    ++digits;
  // Then ".<layout>" for any layout but the first.
  size_t end = digits;
  int layout = cFirstPlaceLayout;
  if (digits > 1 && end < text.size() && text[end] == '.') {
    size_t d = end + 1;
    // Three digits at most, for the same reason. None at all is refused before std::stoi, which
    // would throw an exception of its own.
    while (d < text.size() && d < end + 4 && std::isdigit(static_cast<unsigned char>(text[d])))
      ++d;
    if (d == end + 1)
      RefuseMalformedPlaceCode("a place code begins with " + Prefix(cGeneratorVersion));
    layout = std::stoi(text.substr(end + 1, d - end - 1));
    end = d;
  }
  if (text[0] != 'N' || digits == 1 || end >= text.size() || text[end] != '-')
    RefuseMalformedPlaceCode("a place code begins with " + Prefix(cGeneratorVersion));
  const int64_t version = std::stoll(text.substr(1, digits - 1));
  // Comes before the layout check, so a code of another version is reported as that even when its
  // layout is unknown here.
  if (version != cGeneratorVersion)
    Refuse(PlaceCodeFault::OtherVersion,
           "it is from generator version " + std::to_string(version) + " and this program's is " +
               std::to_string(cGeneratorVersion) + ": its islands would not be the same");
  if (layout != cFirstPlaceLayout && layout != cDoublePlaceLayout)
    RefuseMalformedPlaceCode("its layout " + std::to_string(layout) +
                             " is not one this program reads");
  // Cut from the text as read, not built anew, so the checksum covers the layout digit too.
  const std::string prefix = text.substr(0, end + 1);
  const std::string payload = text.substr(end + 1);

  std::vector<uint8_t> bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : payload) {
    const int d = Digit(c);
    if (d < 0) RefuseMalformedPlaceCode(std::string("'") + c + "' is not one of its characters");
    buffer = (buffer << 5) | uint32_t(d);
    bits += 5;
    if (bits >= 8) {
      // At most 12 bits are pending, so a character completes one byte at most. "ZW" gives 1020 in
      // ten bits: the byte 255, and two zero bits left over.
      bytes.push_back(uint8_t(buffer >> (bits - 8)));
      bits -= 8;
    }
  }
  // Layout 2 carries x and z in eight bytes each instead of four.
  if (bytes.size() < cShortestPlacePayload + (layout == cFirstPlaceLayout ? 0 : 8))
    RefuseMalformedPlaceCode("it is too short");
  // Bits left over past the last byte are zero in any code written: others are a wrong last
  // character, as a checksum would find.
  const bool leftoverClean = (buffer & ((1u << bits) - 1)) == 0;
  // The length check above guarantees these four bytes, stored low byte first as Word writes them.
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
    stored |= uint32_t(bytes[bytes.size() - 4 + size_t(i)]) << (8 * i);
  bytes.resize(bytes.size() - 4);
  const uint32_t crc = Crc32(bytes.data(), bytes.size(),
                             Crc32(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size()));
  if (crc != stored || !leftoverClean)
    Refuse(PlaceCodeFault::BadChecksum,
           "its checksum does not match (a character is wrong, missing or extra)");
  if (layoutFound) *layoutFound = layout;
  return bytes;
}

int32_t PlaceCodeWorld(const std::string& code) {
  // The reader only refers to this vector, which must outlive it. The seed comes first in both
  // layouts, so the layout is not needed.
  const std::vector<uint8_t> payload = PlaceCodePayload(code);
  PlaceCodeReader r{payload};
  return r.Varint();
}

}  // namespace nesoria
