// A std::vector for large buffers that their users overwrite whole. Its resize leaves new
// elements of a trivial type uninitialised, so a buffer costs nothing until it is written, and
// its fresh pages are touched by whoever writes them first: by worker threads, in parallel,
// rather than by one thread clearing it beforehand. Blocks of several MB ask for huge pages.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace nesoria {

// From this size on, a block asks for huge pages.
constexpr size_t cHugePageAdviceBytes = size_t(4) << 20;

// Asks the system to back the whole pages inside [data, data + bytes) with huge pages where it
// grants them on request: fresh memory then faults in 2 MB at a time instead of 4 KB. Only a
// hint, ignored where it is not granted.
void AdviseHugePages(const void* data, size_t bytes) noexcept;

template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <typename U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    T* p = std::allocator<T>::allocate(n);
    if (n * sizeof(T) >= cHugePageAdviceBytes) AdviseHugePages(p, n * sizeof(T));
    return p;
  }

  // Default-initialised: nothing written for a trivial type.
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using UninitialisedVector = std::vector<T, DefaultInitAllocator<T>>;

}  // namespace nesoria
