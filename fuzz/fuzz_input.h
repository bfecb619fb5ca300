// What the fuzz targets share: one input run with every exception that escapes it counted as
// a finding, and a finding reported. libFuzzer keeps the input of an abort as a crash.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace nesoria {

// Says on stderr what the input broke (printf's format) and aborts.
[[noreturn]] __attribute__((format(printf, 1, 2))) inline void Finding(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

// Runs `body` on one input and returns libFuzzer's 0. The body catches the refusals its way
// in promises; any other exception is a finding.
template <class Body>
int RunInput(Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    Finding("unexpected exception: %s", e.what());
  } catch (...) {
    Finding("unexpected exception of an unknown type");
  }
  return 0;
}

}  // namespace nesoria
