// The height map sizes game engines take, and the one chosen for an export.
#include "tile_export/engine_sizes.h"

#include <algorithm>
#include <stdexcept>

namespace nesoria {

namespace {

constexpr int32_t cPowerOfTwoPlusOne[] = {33, 65, 129, 257, 513, 1025, 2049, 4097};
// Unreal's table of recommended landscape sizes (whole numbers of components of 63 to 255
// quads each, with the fewest components for the size).
constexpr int32_t cUnrealSizes[] = {127, 253, 505, 1009, 2017, 4033, 8129};

}  // namespace

const char* EngineName(Engine engine) {
  switch (engine) {
    case Engine::kUnity:
      return "unity";
    case Engine::kUnreal:
      return "unreal";
    case Engine::kGodot:
      return "godot";
    case Engine::kBlender:
      return "blender";
  }
  return "?";
}

bool EngineFromName(const std::string& name, Engine& engine) {
  for (const Engine e : {Engine::kUnity, Engine::kUnreal, Engine::kGodot, Engine::kBlender})
    if (name == EngineName(e)) {
      engine = e;
      return true;
    }
  return false;
}

std::span<const int32_t> EngineSizes(Engine engine) {
  switch (engine) {
    case Engine::kUnity:
    case Engine::kGodot:
      return cPowerOfTwoPlusOne;
    case Engine::kUnreal:
      return cUnrealSizes;
    case Engine::kBlender:
      return {};
  }
  return {};
}

int32_t NearestSize(std::span<const int32_t> sizes, int32_t samples) {
  if (sizes.empty()) return samples;
  // With the table of 33 to 4097, 600 samples give 1025, while 5000 are past the end and give
  // 4097.
  const auto it = std::lower_bound(sizes.begin(), sizes.end(), samples);
  return it == sizes.end() ? sizes.back() : *it;
}

int32_t TilesFor(int32_t samples, int32_t tileSamples) {
  if (tileSamples < 2) throw std::invalid_argument("TilesFor: tiles need 2 samples a side");
  // Tiles share edges, so quads are divided, rounding up: 1025 samples in tiles of 257 make 1024 /
  // 256 = 4 tiles, and 1026 make 5.
  const int64_t quads = int64_t(tileSamples) - 1;
  return int32_t(std::max<int64_t>(1, (int64_t(samples) - 1 + quads - 1) / quads));
}

}  // namespace nesoria
