/*
 * Registers the reference array for by-name calls and builds its element access on the growth and
 * range check of Array; when the check fails, a read answers nil and a store changes nothing.
 */
#include "runtime/id_array.h"

#include "runtime/class_def.h"

namespace rt {

TS_CLASS(IdArray, Array, "#SSI$", Archivable::yes, TS_FIELDS(),
         TS_FACTORY("new:", create), TS_OP("capacity:", capacity), TS_OP("at:", at), TS_OP("at:put:", atPut));

IdArray* IdArray::create(const Class* cls, uint32_t n) {
  auto* a = static_cast<IdArray*>(cls->create());
  if (a) a->growTo(n);
  return a;
}

IdArray* IdArray::capacity(uint32_t n) {
  growTo(n);
  return this;
}

Object* IdArray::at(uint32_t index) const { return inRange(index, sel<"at:">) ? elements()[index] : nullptr; }

Object* IdArray::atPut(uint32_t index, Object* o) {
  if (!inRange(index, sel<"at:put:">)) return nullptr;
  Object* old = elements()[index];
  elements()[index] = o;
  return old;
}

}  // namespace rt
