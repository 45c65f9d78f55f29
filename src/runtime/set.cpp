/*
 * Adds to an ordered collection after a linear search finds no equal member, so adding takes time
 * in proportion to the size; checkArchived tests the same rule pair by pair.
 */
#include "runtime/set.h"

#include "runtime/class_def.h"

namespace rt {

TS_CLASS(Set, OrdCltn, "#SS@II", Archivable::yes, TS_FIELDS(), TS_OP("add:", add), TS_OP("find:", find),
         TS_OP("includes:", includes));

Object* Set::find(Object* o) const {
  if (!o) return nullptr;
  for (uint32_t i = 0; i < size(); ++i) {
    Object* m = at(static_cast<int>(i));
    // Identity is tested first, which spares the isEqual call; null slots are passed over.
    if (m == o || (m && m->isEqual(o))) return m;
  }
  return nullptr;
}

Object* Set::add(Object* o) {
  if (!o) return nullptr;
  if (Object* m = find(o)) return m;
  OrdCltn::add(o);
  return o;
}

const char* Set::checkArchived() {
  if (const char* why = OrdCltn::checkArchived()) return why;
  for (uint32_t i = 0; i < size(); ++i)
    for (uint32_t j = i + 1; j < size(); ++j) {
      Object* a = at(static_cast<int>(i));
      Object* b = at(static_cast<int>(j));
      if (a && b && a->isEqual(b)) return "two equal members in a set";
    }
  return nullptr;
}

}  // namespace rt
