// Dependents of objects, kept beside the objects in a process-wide table: an object's ordered list
// of the objects that want to hear of its changes. The operations are those of the root class
// (addDependent:, removeDependent:, dependents, changed:, update:because:, willChange:); this
// header has the table-wide questions.
#pragma once
#include <cstddef>

namespace rt {

class OrdCltn;

// Number of objects that have a dependents list (the "Dep" allocation counter).
size_t dependents_count();
// A new collection of the objects that have a dependents list; the caller frees it.
OrdCltn* dependents_keys();
// A new collection of their lists, in the same order as dependents_keys answers while the table
// does not change; the caller frees the collection, not the lists.
OrdCltn* dependents_values();

namespace detail {
void begin_notification();
void end_notification();
int notification_depth();
// Debug builds: destroys the objects held in the freed-object quarantine at once.
void flush_quarantine();
}  // namespace detail

// While one lives, objects released are terminated but kept until the last hold ends, as during a
// notification: code that may free its own receiver (a button whose action closes its window)
// holds one across that call.
struct ReleaseHold {
  ReleaseHold() { detail::begin_notification(); }
  ~ReleaseHold() { detail::end_notification(); }
  ReleaseHold(const ReleaseHold&) = delete;
  ReleaseHold& operator=(const ReleaseHold&) = delete;
};

}  // namespace rt
