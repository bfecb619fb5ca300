// Height map files for other tools: 16-bit greyscale PNG, raw 16-bit (R16) and PGM.
#include "tile_export/heightmap_files.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/image/image_file.h"

namespace nesoria {

void WriteBytes(std::FILE* file, const std::string& name, std::span<const uint8_t> bytes) {
  // An empty span may hold a null pointer, so fwrite is not called for it and an empty write
  // succeeds.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    throw FileWriteError("cannot write " + name + ": " + std::strerror(errno));
}

int64_t WriteHeightsPng16(std::FILE* file, const std::string& name, const HeightGrid& grid,
                          const HeightMapping& mapping) {
  const Samples16 s = mapping.Apply(grid, RowOrder::kNorthFirst);
  WritePng16(file, name, grid.width, grid.height, s.values);
  return s.clamped;
}

int64_t WriteHeightsR16(std::FILE* file, const std::string& name, const HeightGrid& grid,
                        const HeightMapping& mapping) {
  // Not const, because a big-endian host swaps the bytes in place: 0x1234 becomes 0x3412, the cast
  // dropping the bits shifted above 16.
  Samples16 s = mapping.Apply(grid, RowOrder::kNorthFirst);
  // Little-endian in the file; swapped in place, not copied, as a region's are megabytes.
  if constexpr (std::endian::native != std::endian::little)
    for (uint16_t& v : s.values)
      v = uint16_t(v << 8 | v >> 8);
  // Only the samples are written, two bytes each, so a reader has to learn width and height
  // elsewhere.
  WriteBytes(file, name,
             std::span(reinterpret_cast<const uint8_t*>(s.values.data()), s.values.size() * 2));
  return s.clamped;
}

int64_t WriteHeightsPgm(std::FILE* file, const std::string& name, const HeightGrid& grid,
                        const HeightMapping& mapping) {
  // Rows run south to north here, so the image is the vertical mirror of the PNG and R16 ones.
  const Samples16 s = mapping.Apply(grid, RowOrder::kSouthFirst);
  WritePgm16(file, name, grid.width, grid.height, s.values);
  return s.clamped;
}

// Takes no HeightMapping: heights go out as unscaled floats in internal units and none is clamped,
// hence no count to return. The order is column by column, unlike the grid's: with height 3,
// sample (1, 2) starts at byte (1 * 3 + 2) * 4 = 20.
void WriteHeightsRaw(std::FILE* file, const std::string& name, const HeightGrid& grid) {
  std::vector<uint8_t> bytes;
  bytes.reserve(grid.samples.size() * 4);
  for (int32_t x = 0; x < grid.width; ++x)
    for (int32_t y = 0; y < grid.height; ++y) {
      uint32_t bits;
      const float h = grid.At(x, y);
      std::memcpy(&bits, &h, 4);
      // Shifting takes the lowest byte first whatever the host's byte order: 1.0f, bits
      // 0x3F800000, is written as 00 00 80 3F.
      for (int b = 0; b < 4; ++b)
        bytes.push_back(uint8_t(bits >> (8 * b)));
    }
  WriteBytes(file, name, bytes);
}

}  // namespace nesoria
