// Runs a call when a scope is left, however it is left (return or exception): the one way to
// put something back at the end of a block without a class of its own.
//
//   const ScopeExit restore([&] { SetRandomState(state); });
#pragma once

#include <utility>

namespace nesoria {

template <typename F>
class ScopeExit {
public:
  explicit ScopeExit(F onExit) : onExit_(std::move(onExit)) {}
  ~ScopeExit() { onExit_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

private:
  F onExit_;
};

}  // namespace nesoria
