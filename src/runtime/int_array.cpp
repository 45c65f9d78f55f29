/*
 * Registers the integer array for by-name calls and builds its element access on Array; a failed
 * range check answers 0, which a stored zero gives too, and a refused store leaves the elements as
 * they were.
 */
#include "runtime/int_array.h"

#include "runtime/class_def.h"

namespace rt {

TS_CLASS(IntArray, Array, "#SSI$", Archivable::yes, TS_FIELDS(),
         TS_FACTORY("new:", create), TS_OP("capacity:", capacity), TS_OP("intAt:", intAt),
         TS_OP("intAt:put:", intAtPut));

IntArray* IntArray::create(const Class* cls, uint32_t n) {
  auto* a = static_cast<IntArray*>(cls->create());
  if (a) a->growTo(n);
  return a;
}

IntArray* IntArray::capacity(uint32_t n) {
  growTo(n);
  return this;
}

int32_t IntArray::intAt(uint32_t index) const { return inRange(index, sel<"intAt:">) ? elements()[index] : 0; }

int32_t IntArray::intAtPut(uint32_t index, int32_t v) {
  if (!inRange(index, sel<"intAt:put:">)) return 0;
  int32_t old = elements()[index];
  elements()[index] = v;
  return old;
}

}  // namespace rt
