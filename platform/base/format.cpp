// printf-style formatting into a std::string of any length.
#include "platform/base/format.h"

#include <cstdarg>
#include <cstdio>

namespace nesoria {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    text.resize(size_t(n));
    // The terminating zero goes into the string's own spare byte.
    std::vsnprintf(text.data(), size_t(n) + 1, format, again);
  }
  va_end(again);
  return text;
}

}  // namespace nesoria
