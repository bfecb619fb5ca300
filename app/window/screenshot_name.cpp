// Names of F12's screenshots: local date and time to the millisecond.
#include "app/window/screenshot_name.h"

#include <ctime>

#include "platform/base/format.h"

namespace nesoria {

std::string ScreenshotStem(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // to_time_t may round; the milliseconds are taken from the same whole second it gives.
  const auto sinceSecond = when - std::chrono::system_clock::from_time_t(seconds);
  long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count());
  if (ms < 0 || ms > 999) ms = 0;
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return Format("nesoria-%s-%03ld", stamp, ms);
}

}  // namespace nesoria
