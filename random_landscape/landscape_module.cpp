// Module-wide state of land generation: the landscape counter and the sea clock's start.
#include "random_landscape/landscape_module.h"

#include <atomic>

#include "platform/jobs/clock.h"

namespace nesoria {

namespace {
// Atomic: the exporter creates landscapes on several threads at once.
std::atomic<int32_t> gLandscapeCounter{0};
const uint32_t gStartTime = GetTickCount();
}  // namespace

int32_t NextLandscapeNumber() { return ++gLandscapeCounter; }
int32_t LandscapeCounter() { return gLandscapeCounter.load(); }
uint32_t LandscapeStartTime() { return gStartTime; }

}  // namespace nesoria
