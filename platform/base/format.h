// printf-style formatting into a std::string, whatever the length: the one formatter for the
// caption, the bar, notes and reports.
#pragma once

#include <string>

namespace nesoria {

// `format` filled in as std::snprintf would, never cut short. The arguments must match the
// format (the compiler checks them).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace nesoria
