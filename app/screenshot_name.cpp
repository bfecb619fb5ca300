/*
 * Turns a moment into a file name and reserves it on disk. UniqueScreenshotName offers names to
 * `claim` until one is accepted; with the default claim the empty file left behind is the
 * reservation, and an exception from it ends the search.
 */
#include "app/screenshot_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace nesoria {

std::string ScreenshotFileName(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // to_time_t may round; the milliseconds are taken from the same whole second it gives.
  const auto sinceSecond = when - std::chrono::system_clock::from_time_t(seconds);
  long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count());
  // Out of range, as when the conversion rounded up, becomes 000, which keeps the field at three
  // digits.
  if (ms < 0 || ms > 999) ms = 0;
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  char name[64];
  std::snprintf(name, sizeof name, "nesoria-%s-%03ld.png", stamp, ms);
  return name;
}

bool ClaimFileExclusively(const std::string& name) {
  // O_EXCL makes the check and the creation one step, so two programs cannot both win a name.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw std::runtime_error(name + ": cannot create file: " + std::strerror(errno));
  }
  ::close(fd);
  return true;
}

std::string UniqueScreenshotName(std::chrono::system_clock::time_point when,
                                 const ClaimFileName& claim) {
  const std::string first = ScreenshotFileName(when);
  if (claim(first)) return first;
  // "nesoria-20240131-101500-007.png" loses four characters, and the next try ends in
  // "-007-2.png".
  const std::string stem = first.substr(0, first.size() - 4);  // without ".png"
  for (int n = 2; n <= 999; ++n) {
    const std::string name = stem + "-" + std::to_string(n) + ".png";
    if (claim(name)) return name;
  }
  return {};
}

}  // namespace nesoria
