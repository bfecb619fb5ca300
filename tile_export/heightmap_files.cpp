#include "tile_export/heightmap_files.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/image_file.h"

namespace nesoria {

void WriteFileBytes(const std::string& path, const void* bytes, size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error(path + ": cannot create file: " + std::strerror(errno));
  const bool written = std::fwrite(bytes, 1, size, out) == size;
  const int writeErrno = errno;
  if (std::fclose(out) != 0 || !written)
    throw std::runtime_error(path + ": cannot write file: " + std::strerror(writeErrno));
}

int64_t WriteHeightsPng16(const std::string& path, const HeightGrid& grid,
                          const HeightMapping& mapping) {
  const Samples16 s = mapping.Apply(grid, RowOrder::kNorthFirst);
  SavePng16(path, grid.width, grid.height, s.values);
  return s.clamped;
}

int64_t WriteHeightsR16(const std::string& path, const HeightGrid& grid,
                        const HeightMapping& mapping) {
  Samples16 s = mapping.Apply(grid, RowOrder::kNorthFirst);
  // Little-endian in the file; swapped in place, not copied, as a region's are megabytes.
  if constexpr (std::endian::native != std::endian::little)
    for (uint16_t& v : s.values)
      v = uint16_t(v << 8 | v >> 8);
  WriteFileBytes(path, s.values.data(), s.values.size() * 2);
  return s.clamped;
}

int64_t WriteHeightsPgm(const std::string& path, const HeightGrid& grid,
                        const HeightMapping& mapping) {
  const Samples16 s = mapping.Apply(grid, RowOrder::kSouthFirst);
  SavePgm16(path, grid.width, grid.height, s.values);
  return s.clamped;
}

void WriteHeightsRaw(const std::string& path, const HeightGrid& grid) {
  std::vector<uint8_t> bytes;
  bytes.reserve(grid.samples.size() * 4);
  for (int32_t x = 0; x < grid.width; ++x)
    for (int32_t y = 0; y < grid.height; ++y) {
      uint32_t bits;
      const float h = grid.At(x, y);
      std::memcpy(&bits, &h, 4);
      for (int b = 0; b < 4; ++b)
        bytes.push_back(uint8_t(bits >> (8 * b)));
    }
  WriteFileBytes(path, bytes.data(), bytes.size());
}

}  // namespace nesoria
