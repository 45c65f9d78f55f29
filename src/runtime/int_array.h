// An array of 32-bit signed integers, zero until set.
#pragma once
#include "runtime/array.h"

namespace rt {

class IntArray : public Array {
  TS_OBJECT(IntArray)
 public:
  using ts_element_type = int32_t;
  static constexpr const char* ts_element_desc = "i";

  IntArray() = default;
  explicit IntArray(uint32_t n) { growTo(n); }

  static IntArray* create(const Class* cls, uint32_t n);
  using Array::capacity;
  IntArray* capacity(uint32_t n);
  int32_t* elements() const { return static_cast<int32_t*>(elementsAddr()); }
  int32_t intAt(uint32_t index) const;
  // Stores a value and answers the one that was there.
  int32_t intAtPut(uint32_t index, int32_t v);
};

}  // namespace rt
