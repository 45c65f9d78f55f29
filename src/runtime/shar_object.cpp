// Shares: the count lives in the object (extra shares beyond the first owner), so that taking and
// giving back a share costs nothing in the number of objects shared.
#include <algorithm>
#include <vector>

#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/object_access.h"

namespace rt {
namespace {
size_t g_shared = 0;
// The objects whose terminate is running on this thread, innermost last.
thread_local std::vector<Object*> g_ending;
}

void detail::note_shared(int delta) { g_shared = static_cast<size_t>(static_cast<long>(g_shared) + delta); }

size_t shared_object_count() { return g_shared; }

Object* Object::shared() {
  if (!sharable()) return error("Object not sharable");
  if (extraShares_++ == 0) detail::note_shared(+1);
  return this;
}

Object* Object::free() {
  if (isReleased()) {
    report(nullptr, "Class : |%s|\nMethod: |free|\nobject freed twice", name());
    return nullptr;
  }
  if (extraShares_ > 0) {
    if (--extraShares_ == 0) detail::note_shared(-1);
    return nullptr;
  }
  // A link that leads back to an object already ending (a layer that is its own colour, in a
  // graph read from a file or copied from one) is let go with it: ending it again from within its
  // own terminate would recurse until the stack runs out.
  std::vector<Object*>& ending = g_ending;
  if (std::find(ending.begin(), ending.end(), this) != ending.end()) return nullptr;
  ending.push_back(this);
  terminate();
  ending.pop_back();  // this object may be gone: only its address is dropped
  return nullptr;
}

Object* Object::notOwner() {
  if (extraShares_ > 0 && --extraShares_ == 0) detail::note_shared(-1);
  return this;
}

void Object::terminate() {
  if (detail::ObjectAccess::has(this, detail::ObjectAccess::kHasDependents)) {
    changed(sel<"free">);
    detail::drop_dependents_list(this);
  }
  detail::release(this);
}

}  // namespace rt
