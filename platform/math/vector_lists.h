// Growable lists of plain values whose storage moves only when their capacity is raised:
// the renderer binds their memory to OpenGL vertex arrays once per frame and fills them
// many times without reallocation. New room is not zero-filled.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/base/assertion.h"
#include "platform/math/vector_types.h"

namespace nesoria {

template <typename T>
class FixedCapacityList {
public:
  // Makes room for at least `n` items, keeping the current ones; never shrinks. The data
  // pointer changes only here.
  void SetCapacity(int32_t n) {
    if (n <= capacity_) return;
    auto grown = std::make_unique_for_overwrite<T[]>(size_t(n));
    std::copy_n(data_.get(), count_, grown.get());
    data_ = std::move(grown);
    capacity_ = n;
  }
  int32_t Capacity() const { return capacity_; }
  int32_t Count() const { return count_; }
  // Sets the number of items (within the capacity); new items are unset.
  void SetCount(int32_t n) {
    NESORIA_ASSERT(n >= 0 && n <= capacity_);
    count_ = n;
  }
  void Clear() { count_ = 0; }
  // Appends within the capacity (checked) and returns the new item's index.
  int32_t Add(const T& v) {
    NESORIA_ASSERT(count_ < capacity_);
    data_[count_] = v;
    return count_++;
  }
  T* Data() { return data_.get(); }
  const T* Data() const { return data_.get(); }
  T& operator[](int32_t i) { return data_[i]; }
  const T& operator[](int32_t i) const { return data_[i]; }

private:
  std::unique_ptr<T[]> data_;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
};

using AffineVectorList = FixedCapacityList<Vector3f>;
using TexPointList = FixedCapacityList<TexPoint>;
using IntegerList = FixedCapacityList<int32_t>;

}  // namespace nesoria
