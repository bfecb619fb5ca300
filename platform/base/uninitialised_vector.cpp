// Large buffers left uninitialised until written, advised onto huge pages.
#include "platform/base/uninitialised_vector.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace nesoria {

void AdviseHugePages(const void* data, size_t bytes) noexcept {
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (uintptr_t(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(data) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace nesoria
