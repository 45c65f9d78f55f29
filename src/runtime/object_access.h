// Run-time internals' access to the root's header words. Not for classes of the object layer.
#pragma once
#include "runtime/object.h"

namespace rt::detail {

struct ObjectAccess {
  static constexpr uint16_t kReleased = Object::kReleased;
  static constexpr uint16_t kHasDependents = Object::kHasDependents;
  static constexpr uint16_t kIsDependent = Object::kIsDependent;
  static constexpr uint16_t kWatched = Object::kWatched;

  static bool has(const Object* o, uint16_t flag) { return (o->attr_ & flag) != 0; }
  static void set(Object* o, uint16_t flag) { o->attr_ = static_cast<uint16_t>(o->attr_ | flag); }
  static void clear(Object* o, uint16_t flag) { o->attr_ = static_cast<uint16_t>(o->attr_ & ~flag); }
  static uint32_t& extraShares(Object* o) { return o->extraShares_; }
  static void stamp(Object* o, const Class* c) { o->cls_ = c; }
  static void destroy(Object* o) { delete o; }
};

// Final release of an object whose terminate() has run: deferred while a notification runs, kept
// in a quarantine in debug builds (so that a message to it is reported), else deleted.
void release(Object* o);
// Notification depth: releases are deferred while it is above 0.
void begin_notification();
void end_notification();
// Removes an object from every dependents list it is on, and its own list from the table.
void forget_dependents(Object* o);
// Takes the object's dependents list out of the table and frees it.
void drop_dependents_list(Object* o);
// Shares: counts objects shared by more than one owner.
void note_shared(int delta);
// Counts an object released by the object layer (its memory may be kept a while longer).
void note_released();

}  // namespace rt::detail
