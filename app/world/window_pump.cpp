// The message pump's work, run with the process-wide random generator's state kept.
#include "app/world/window_pump.h"

#include "platform/base/scope_exit.h"
#include "random_landscape/random_generator.h"

namespace nesoria {

std::function<void()> KeepingRandomState(std::function<void()> work) {
  return [work = std::move(work)] {
    const ScopeExit restore([state = RandomState()] { SetRandomState(state); });
    work();
  };
}

}  // namespace nesoria
