// The final release of objects: deferred while a notification runs, so that no dependent is
// reached after it is gone; held in a quarantine in debug builds, so that a message sent to a
// freed object is reported instead of reading freed memory.
#include <deque>
#include <vector>

#include "runtime/error_hook.h"
#include "runtime/object_access.h"
#include "runtime/owners.h"

namespace rt::detail {
namespace {

#ifndef NDEBUG
constexpr size_t kQuarantine = 1024;
#endif

struct ReleaseState {
  int depth = 0;
  std::vector<Object*> deferred;
#ifndef NDEBUG
  std::deque<Object*> quarantine;
#endif
};

// Never destroyed: objects may be released by static destructors.
ReleaseState& state() {
  static ReleaseState* s = new ReleaseState;
  return *s;
}

void dispose(Object* o) {
#ifndef NDEBUG
  ReleaseState& s = state();
  s.quarantine.push_back(o);
  if (s.quarantine.size() > kQuarantine) {
    Object* old = s.quarantine.front();
    s.quarantine.pop_front();
    ObjectAccess::destroy(old);
  }
#else
  ObjectAccess::destroy(o);
#endif
}

}  // namespace

void release(Object* o) {
  if (ObjectAccess::has(o, ObjectAccess::kReleased)) {
    report(nullptr, "Class : |%s|\nMethod: |terminate$|\nobject released twice", o->name());
    return;
  }
  ObjectAccess::set(o, ObjectAccess::kReleased);
  note_released();
  clear_watches(o);
  if (ObjectAccess::has(o, ObjectAccess::kHasDependents | ObjectAccess::kIsDependent)) forget_dependents(o);
  ReleaseState& s = state();
  if (s.depth > 0) {
    s.deferred.push_back(o);
    return;
  }
  dispose(o);
}

void begin_notification() { ++state().depth; }

void end_notification() {
  ReleaseState& s = state();
  if (--s.depth > 0) return;
  std::vector<Object*> now;
  now.swap(s.deferred);
  for (Object* o : now) dispose(o);
}

int notification_depth() { return state().depth; }

void flush_quarantine() {
#ifndef NDEBUG
  ReleaseState& s = state();
  while (!s.quarantine.empty()) {
    Object* o = s.quarantine.front();
    s.quarantine.pop_front();
    ObjectAccess::destroy(o);
  }
#endif
}

}  // namespace rt::detail
