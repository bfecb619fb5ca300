// Shards: a tiled export's tiles dealt out in turn, so that many machines each write some.
#include "tile_export/shard.h"

#include <charconv>

namespace nesoria {

std::optional<Shard> ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  Shard s;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto a = std::from_chars(begin, begin + slash, s.index);
  const auto b = std::from_chars(begin + slash + 1, end, s.count);
  // Demanding that each number end exactly at its boundary refuses "1/2/3".
  if (slash == 0 || a.ec != std::errc() || a.ptr != begin + slash || b.ec != std::errc() ||
      b.ptr != end || s.count < 1 || s.count > 65536 || s.index < 0 || s.index >= s.count)
    return std::nullopt;
  return s;
}

}  // namespace nesoria
