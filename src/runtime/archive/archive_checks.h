// Checks a class makes of the links it read from an archive (in checkArchived), since a file can
// say anything: a chain of links that comes back to where it began (a cell its own parent, two
// layers each other's back layer) makes every walk up the chain run without end, and a list of
// one kind of member holding nil or another kind makes its users call through a wrong object.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "runtime/ord_cltn.h"

namespace rt {

// Longest chain of links walked; a longer one is refused like a cycle.
constexpr uint32_t kMaxArchivedChain = 1024;

// Null when following next from o ends (at nil) within kMaxArchivedChain links; else why not.
template <class Next>
const char* archived_chain_error(Object* o, Next next) {
  uint32_t steps = 0;
  for (Object* p = next(o); p; p = next(p)) {
    if (p == o) return "its links come back to it";
    if (++steps > kMaxArchivedChain) return "its chain of links is too long or cyclic";
  }
  return nullptr;
}

// Null when every member of the list (which may be nil) is an object of class c.
inline const char* archived_members_error(OrdCltn* list, const Class* c) {
  if (!list) return nullptr;
  if (const char* why = list->checkArchived()) return why;  // its counters, before any member is read
  for (uint32_t i = 0; i < list->size(); ++i) {
    Object* m = list->at(static_cast<int>(i));
    if (!m) return "a list of its members holds nil";
    if (!m->isKindOf(c)) return "a list of its members holds an object of another class";
  }
  return nullptr;
}

// Null when every member of the front list names o as what it stands in front of (back reads a
// member's link). A member in front of another object would be let go of by both owners, or, as a
// graph's owners free it, by neither.
template <class Back>
const char* archived_fronts_error(Object* o, OrdCltn* list, Back back) {
  if (!list) return nullptr;
  for (uint32_t i = 0; i < list->size(); ++i)
    if (back(list->at(static_cast<int>(i))) != o) return "a member of its front list stands in front of another";
  return nullptr;
}

}  // namespace rt
