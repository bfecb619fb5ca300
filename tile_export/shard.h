// Splitting a tiled export into interleaved parts, so that many machines (a batch scheduler's
// array job) can each write a part: tile k, counted row by row from the north-west tile, goes
// to part k mod N. Neighbouring tiles go to different parts, so every part gets a like share
// of islands and open sea. Every part writes exactly the files a single run writes for its
// tiles, so the parts together are the single run's files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nesoria {

struct Shard {
  int32_t index = 0;  // 0 .. count - 1
  int32_t count = 1;

  // Whether tile `k` (row by row from the north-west) belongs to this part.
  bool Takes(int64_t k) const { return k % count == index; }
  // The part that writes what belongs to the whole export (sidecar, IMPORT.txt): the first.
  bool First() const { return index == 0; }
};

// "I/N" with 0 <= I < N <= 65536, or nothing.
std::optional<Shard> ParseShard(const std::string& text);

}  // namespace nesoria
