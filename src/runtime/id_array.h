// An array of object references; its elements are nil until set. It does not own its elements.
#pragma once
#include "runtime/array.h"

namespace rt {

class IdArray : public Array {
  TS_OBJECT(IdArray)
 public:
  using ts_element_type = Object*;
  static constexpr const char* ts_element_desc = "@";

  IdArray() = default;
  explicit IdArray(uint32_t n) { growTo(n); }

  // "new:" n: a new array of n nil slots.
  static IdArray* create(const Class* cls, uint32_t n);
  using Array::capacity;
  // "capacity:" n: grows to n slots, keeping the elements.
  IdArray* capacity(uint32_t n);
  [[gnu::always_inline]] Object** elements() const { return static_cast<Object**>(elementsAddr()); }
  Object* at(uint32_t index) const;
  // Stores an element and answers the one that was there.
  Object* atPut(uint32_t index, Object* o);
};

}  // namespace rt
