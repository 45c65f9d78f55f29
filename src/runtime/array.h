// Arrays: a count and a block of indexed elements (description "#SSI$"). The subclasses say what an
// element is: IdArray references, IntArray 32-bit integers.
#pragma once
#include <cstdint>

#include "runtime/object.h"

namespace rt {

class Array : public Object {
  TS_OBJECT(Array)
 public:
  ~Array() override;
  uint32_t capacity() const override { return capacity_; }
  ElementView archiveElements() override { return {elements_, capacity_}; }
  bool archiveResize(uint32_t count) override;

 protected:
  Array() = default;
  Array(const Array& other);
  [[gnu::always_inline]] void* elementsAddr() const { return elements_; }
  // Grows to n elements, the new ones zero; a smaller n changes nothing.
  void growTo(uint32_t n);
  bool inRange(uint32_t index, Sel op) const;

 private:
  uint32_t capacity_ = 0;
  void* elements_ = nullptr;
};

}  // namespace rt
