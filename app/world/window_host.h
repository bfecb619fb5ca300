// What the world needs from the desktop window that shows it: the window implements it, so the
// world runs without a display in tests and knows nothing of the window above it.
#pragma once

#include <string>

namespace nesoria {

class WindowHost {
public:
  virtual ~WindowHost() = default;
  virtual void SetCaption(const std::string& text) = 0;
  // Ends the program's message loop; the loop then closes the window normally.
  virtual void Terminate() = 0;
  // The user has asked the window to close (its close button).
  virtual bool CloseRequested() const = 0;
};

}  // namespace nesoria
