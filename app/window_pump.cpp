/*
 * Wraps work so that the random numbers it draws do not shift the sequence of the code around it.
 */
#include "app/window_pump.h"

#include "random_landscape/random_generator.h"

namespace nesoria {

std::function<void()> KeepingRandomState(std::function<void()> work) {
  return [work = std::move(work)] {
    const uint32_t state = RandomState();
    struct Restore {
      uint32_t state;
      // Runs also when the work throws.
      ~Restore() { SetRandomState(state); }
    } restore{state};
    work();
  };
}

}  // namespace nesoria
