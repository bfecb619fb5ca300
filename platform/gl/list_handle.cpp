// A display-list name owned by an object, made when asked for and freed with it.
#include "platform/gl/list_handle.h"

#include "platform/base/assertion.h"

namespace nesoria {

namespace {
// Module state: display lists allocated and not yet freed, across all ListHandle objects.
int gLiveLists = 0;
}  // namespace

ListHandle::~ListHandle() { DestroyHandle(); }

int ListHandle::LiveHandleCount() { return gLiveLists; }

GLuint ListHandle::HandleInCurrentContext() {
  if (handle_ != 0 && contextSerial_ != CurrentGLContextSerial()) DestroyHandle();
  return handle_;
}

GLuint ListHandle::AllocateHandle() {
  NESORIA_ASSERT_MSG(HasCurrentGLContext(), "ListHandle::AllocateHandle: no current context");
  if (HandleInCurrentContext() == 0) {
    const GLuint name = glGenLists(1);
    if (name == 0) throw GLError("ListHandle::AllocateHandle: glGenLists gave no name");
    handle_ = name;
    contextSerial_ = CurrentGLContextSerial();
    ++gLiveLists;
  }
  return handle_;
}

void ListHandle::DestroyHandle() {
  if (handle_ == 0) return;
  if (contextSerial_ == CurrentGLContextSerial()) glDeleteLists(handle_, 1);
  handle_ = 0;
  contextSerial_ = 0;
  --gLiveLists;
}

}  // namespace nesoria
