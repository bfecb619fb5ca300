// A display-list name owned by an object: none until asked for, freed when the object dies or
// its handle is destroyed. Near terrain tiles compile their full-resolution mesh into one.
#pragma once

#include <cstdint>

#include "platform/gl/gl.h"

namespace nesoria {

class ListHandle {
public:
  ListHandle() = default;
  // Frees the list if it has one (see DestroyHandle).
  ~ListHandle();
  ListHandle(const ListHandle&) = delete;
  ListHandle& operator=(const ListHandle&) = delete;

  // The display-list name, 0 when none has been allocated.
  GLuint Handle() const { return handle_; }
  // The name if it belongs to the current context. A list made in another context means
  // nothing here (or another list): it is forgotten and 0 returned, so the caller compiles
  // it again. No OpenGL call, cheap enough for every draw.
  GLuint HandleInCurrentContext();
  // Allocates a name if there is none (glGenLists) and returns it. Requires a current
  // context (AssertionFailure otherwise); throws GLError if OpenGL gives no name.
  GLuint AllocateHandle();
  // Frees the list (only forgotten if it belongs to a context that is no longer current);
  // Handle() is 0 afterwards.
  void DestroyHandle();

  // Display lists allocated by ListHandle objects and not freed yet, over the whole process.
  static int LiveHandleCount();

private:
  GLuint handle_ = 0;
  uint64_t contextSerial_ = 0;
};

}  // namespace nesoria
