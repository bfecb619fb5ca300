// What the program does when a long generation yields (ProcessMessages): window events, the
// status timer and repaints. Land tiles are reproduced from their seeds only if nothing draws
// from the process-wide random generator in the middle of their generation, and repainting
// can (a tile request re-seeds it), so the pump's work runs with the generator's state kept.
#pragma once

#include <functional>

namespace nesoria {

// `work` wrapped so that the random generator's state after it is what it was before.
std::function<void()> KeepingRandomState(std::function<void()> work);

}  // namespace nesoria
