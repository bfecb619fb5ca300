// Always-on precondition checks: a failed one throws AssertionFailure.
#include "platform/base/assertion.h"

namespace nesoria {

void RaiseAssertion(const char* message, const char* file, int line) {
  throw AssertionFailure(message, file, line);
}

}  // namespace nesoria
