/*
 * Keeps a heap block of elements whose size is asked of the object's class, so the same code
 * serves each subclass. Growing zeroes just the new part. In an archive, capacity_ is read as a
 * field before archiveResize allocates the elements.
 */
#include "runtime/array.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/class_def.h"

namespace rt {

TS_CLASS(Array, Object, "#SSI$", Archivable::inherit, TS_FIELDS(capacity_, elements_));

Array::~Array() { std::free(elements_); }

Array::Array(const Array& other) : Object(other), capacity_(other.capacity_) {
  size_t bytes = size_t(capacity_) * other.isA()->ndxVarSize();
  if (bytes) {
    elements_ = std::malloc(bytes);
    if (!elements_) throw std::bad_alloc();
    std::memcpy(elements_, other.elements_, bytes);
  }
}

void Array::growTo(uint32_t n) {
  if (n <= capacity_) return;
  size_t size = isA()->ndxVarSize();
  void* mem = std::realloc(elements_, size_t(n) * size);
  if (!mem) throw std::bad_alloc();
  std::memset(static_cast<char*>(mem) + size_t(capacity_) * size, 0, size_t(n - capacity_) * size);
  elements_ = mem;
  capacity_ = n;
}

bool Array::archiveResize(uint32_t count) {
  // The count field was read from the same record; both must agree before any element is read.
  if (count != capacity_ || elements_) return false;
  if (count == 0) return true;
  // capacity_ already equals count, so growTo would return without allocating. Setting it to 0
  // makes growTo allocate and zero all the elements.
  capacity_ = 0;
  growTo(count);
  return true;
}

bool Array::inRange(uint32_t index, Sel op) const {
  if (index < capacity_) return true;
  const_cast<Array*>(this)->error(op, "index %u out of range (capacity %u)", index, capacity_);
  return false;
}

}  // namespace rt
