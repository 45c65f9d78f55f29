// The objects reachable from a root, breadth first, root first: the deep copy walks them.
#pragma once
#include <vector>

#include "runtime/object.h"

namespace rt {

class IdArray;

class ObjGraph : public Object {
  TS_OBJECT(ObjGraph)
 public:
  // "over:unique:": a new array (the caller frees it) listing the root, then the references of each
  // listed object in field and element order. With unique set every object is listed once; without,
  // every reference is listed, nil included, though each object is walked once. The array's
  // capacity is a multiple of 20; the slots past the entries are nil.
  static IdArray* over(Object* root, bool unique);
  // "over:"
  static IdArray* over(Object* root) { return over(root, false); }
  // The same list for C++ callers.
  static std::vector<Object*> reachable(Object* root, bool unique);
  // The first object reachable from the root that holds references and has more than one share, or
  // nil. Its deep copy would keep one share (which of the links to it own, only its class knows),
  // so a graph that has one is not copied faithfully.
  static Object* sharedHolder(Object* root);
};

}  // namespace rt
