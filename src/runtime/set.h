// A set of objects: an ordered collection that takes a new member only when no member is equal
// to it (isEqual:). Members keep the order they were added in, so an archived set reads back with
// its members in the archived order. Archived under the class name "Set".
#pragma once
#include "runtime/ord_cltn.h"

namespace rt {

class Set : public OrdCltn {
  TS_OBJECT(Set)
 public:
  Set() = default;

  // "add:": adds o unless an equal member is already there; answers the member kept (o, or the
  // equal one already held).
  Object* add(Object* o);
  // "find:": the member equal to o, or nil.
  Object* find(Object* o) const;
  bool includes(Object* o) const { return find(o) != nullptr; }

  // Two members that are equal break the set.
  const char* checkArchived() override;
};

}  // namespace rt
