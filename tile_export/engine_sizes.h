// The height map sizes (samples a side) that game engines and terrain tools take, and the
// choice of one for an export: the smallest size that holds every sample of the export (so
// no detail is lost), or the largest the engine takes when the export is larger still.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nesoria {

enum class Engine { kUnity, kUnreal, kGodot, kBlender };

// "unity", "unreal", "godot", "blender".
const char* EngineName(Engine engine);
// The engine named so, if any.
bool EngineFromName(const std::string& name, Engine& engine);

// The sizes the engine takes, ascending; empty when it takes any size (Blender).
// Unity: 2^n + 1 from 33 to 4097. Unreal: its recommended landscape sizes, 127 to 8129.
// Godot (HTerrain): 2^n + 1 from 33 to 4097.
std::span<const int32_t> EngineSizes(Engine engine);

// The size for an export of `samples` a side: the smallest of `sizes` at least `samples`, or
// the largest of them when none is; `samples` itself when `sizes` is empty.
int32_t NearestSize(std::span<const int32_t> sizes, int32_t samples);

// A tiled export: tiles of `tileSamples` a side sharing their edge samples, so that
// `tiles` of them span tiles * (tileSamples - 1) + 1 samples. The fewest tiles whose span
// holds `samples` (requires tileSamples >= 2).
int32_t TilesFor(int32_t samples, int32_t tileSamples);

}  // namespace nesoria
