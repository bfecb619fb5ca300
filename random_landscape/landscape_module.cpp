#include "random_landscape/landscape_module.h"

#include "platform/clock.h"

namespace nesoria {

namespace {
int32_t gLandscapeCounter = 0;
const uint32_t gStartTime = GetTickCount();
}  // namespace

int32_t NextLandscapeNumber() { return ++gLandscapeCounter; }
int32_t LandscapeCounter() { return gLandscapeCounter; }
uint32_t LandscapeStartTime() { return gStartTime; }

}  // namespace nesoria
