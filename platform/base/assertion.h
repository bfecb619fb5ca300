// Always-on precondition checks. A failed check throws AssertionFailure carrying a fixed
// message ("Assertion failure" unless the check names another) and the source position.
// Checks are not tied to NDEBUG: release builds check too.
#pragma once

#include <stdexcept>
#include <string>

namespace nesoria {

class AssertionFailure : public std::logic_error {
public:
  AssertionFailure(const char* message, const char* file, int line)
      : std::logic_error(message), file_(file), line_(line) {}
  // Source file and line of the failed check.
  const char* File() const { return file_; }
  int Line() const { return line_; }

private:
  const char* file_;
  int line_;
};

inline constexpr const char* cAssertionFailure = "Assertion failure";

[[noreturn]] void RaiseAssertion(const char* message, const char* file, int line);

}  // namespace nesoria

#define NESORIA_ASSERT(cond) \
  ((cond) ? void(0) : ::nesoria::RaiseAssertion(::nesoria::cAssertionFailure, __FILE__, __LINE__))
#define NESORIA_ASSERT_MSG(cond, msg) \
  ((cond) ? void(0) : ::nesoria::RaiseAssertion((msg), __FILE__, __LINE__))
