// Dependents: the table from an object to its list, the notification walk and the default answers.
// An object that is released is also taken off every list it is on, so a forgotten
// removeDependent: never leaves a list pointing at freed memory.
#include "runtime/dep_object.h"

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/flat_map.h"
#include "runtime/object_access.h"
#include "runtime/ord_cltn.h"

namespace rt {
namespace {

using A = detail::ObjectAccess;

// An object and one of its dependents.
using Edge = std::pair<const Object*, const Object*>;

struct DepTable {
  detail::FlatMap<const Object*, OrdCltn*, detail::AddressKey<const Object>> lists;
  // The objects whose lists each dependent joined; may hold stale or repeated entries, which cost
  // only a failed look-up when the dependent is released.
  detail::FlatMap<const Object*, std::vector<Object*>, detail::AddressKey<const Object>> joined;
  // Every pair on a list, with a number that grows in the order the dependents joined, so that a
  // list (kept in joining order) is sorted by it: whether an object is on a list is one look-up,
  // and where it is, a binary search. A units converter is watched by thousands of cells, and a
  // walk of its list for every new watcher or every one leaving made building and tearing down
  // an application quadratic in its cells.
  detail::FlatMap<Edge, uint64_t, detail::AddressPairKey<const Object>> joinedAt;
  uint64_t joins = 0;
};

// Never destroyed: objects may be released by static destructors.
DepTable& table() {
  static DepTable* t = new DepTable;
  return *t;
}

OrdCltn* list_of(const Object* o) {
  if (!A::has(o, A::kHasDependents)) return nullptr;
  OrdCltn** list = table().lists.find(o);
  return list ? *list : nullptr;
}

// The list of a key that may no longer exist: looked up by address only, never dereferenced.
OrdCltn* list_by_address(const Object* key) {
  OrdCltn** list = table().lists.find(key);
  return list ? *list : nullptr;
}

bool on_list(const Object* key, const Object* dependent) { return table().joinedAt.contains({key, dependent}); }

// Takes the dependent off the key's list, keeping the others in their order; answers it, or nil
// when it was not there.
Object* take_off(OrdCltn* list, const Object* key, Object* dependent) {
  DepTable& t = table();
  const uint64_t* at = t.joinedAt.find({key, dependent});
  if (!at) return nullptr;
  const uint64_t when = *at;
  int lo = 0, hi = static_cast<int>(list->size());
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const uint64_t* m = t.joinedAt.find({key, list->at(mid)});
    if (!m) break;  // a list changed behind the table's back: walk it instead
    if (*m < when)
      lo = mid + 1;
    else
      hi = mid;
  }
  t.joinedAt.erase({key, dependent});
  if (lo < static_cast<int>(list->size()) && list->at(lo) == dependent) return list->removeAt(lo);
  return list->remove(dependent);
}

void note_joined(Object* dependent, Object* key) {
  std::vector<Object*>& v = table().joined[dependent];
  v.push_back(key);
  // Keep the reverse entries proportionate to the lists the dependent is really on.
  if (v.size() >= 32 && (v.size() & (v.size() - 1)) == 0) {
    // A set for the repeats: one dependent may be on tens of thousands of lists.
    std::vector<Object*> keep;
    std::unordered_set<Object*> seen;
    for (Object* k : v) {
      if (!seen.insert(k).second) continue;
      if (on_list(k, dependent)) keep.push_back(k);
    }
    v.swap(keep);
  }
}

// The dependents to notify, copied so that the walk survives changes of the list.
class Snapshot {
 public:
  explicit Snapshot(OrdCltn* list) : size_(list->size()) {
    Object** dst = size_ <= kInline ? inline_ : (heap_ = std::vector<Object*>(size_)).data();
    for (uint32_t i = 0; i < size_; ++i) dst[i] = list->at(static_cast<int>(i));
    items_ = dst;
  }
  Object* const* begin() const { return items_; }
  Object* const* end() const { return items_ + size_; }

 private:
  static constexpr uint32_t kInline = 16;
  uint32_t size_;
  Object* inline_[kInline];
  std::vector<Object*> heap_;
  Object* const* items_ = nullptr;
};

struct NotificationScope {
  NotificationScope() { detail::begin_notification(); }
  ~NotificationScope() { detail::end_notification(); }
};

}  // namespace

Object* Object::addDependent(Object* dependent) {
  if (!dependent) return this;
  OrdCltn* list = list_of(this);
  if (!list) {
    list = make<OrdCltn>();
    table().lists[this] = list;
    A::set(this, A::kHasDependents);
  } else if (on_list(this, dependent)) {
    return this;
  }
  list->add(dependent);
  DepTable& t = table();
  t.joinedAt[{this, dependent}] = t.joins++;
  A::set(dependent, A::kIsDependent);
  note_joined(dependent, this);
  return this;
}

Object* Object::removeDependent(Object* dependent) {
#ifndef NDEBUG
  // Released, it is on no list and has none: the caller holds a reference it should have let go.
  // Only the debug builds keep a released object's memory (in quarantine) to tell.
  if (isReleased()) {
    report(nullptr, "Class : |%s|\nMethod: |removeDependent:|\nmessage sent to a freed object", name());
    return nullptr;
  }
#endif
  OrdCltn* list = list_of(this);
  if (!list) return nullptr;
  Object* removed = take_off(list, this, dependent);
  dependentRemoved(dependent);
  return removed;
}

OrdCltn* Object::dependents() const { return list_of(this); }

OrdCltn* Object::eachDependent() const {
  auto* all = make<OrdCltn>();
  if (OrdCltn* list = list_of(this)) all->addContentsOf(list);
  return all;
}

Object* Object::eachDependentPerform(Sel op, const Value* args, unsigned count) {
  OrdCltn* list = list_of(this);
  if (!list) return this;
  Snapshot walk(list);
  for (Object* d : walk)
    if (!d->isReleased()) d->performv(op, args, count);
  return this;
}

Object* Object::changed() { return changed(sel<"changed">); }

Object* Object::changed(Sel aspect) {
  OrdCltn* list = list_of(this);
  if (!list) return this;
  Snapshot walk(list);
  NotificationScope scope;
  for (Object* d : walk)
    if (!d->isReleased()) d->updateBecause(this, aspect);
  return this;
}

void Object::updateBecause(Object* sender, Sel aspect) {
  if (aspect == sel<"free">) removeDependent(sender);
}

bool Object::willChange() { return willChange(sel<"willChange">); }

bool Object::willChange(Sel aspect) {
  OrdCltn* list = list_of(this);
  if (!list) return true;
  Snapshot walk(list);
  NotificationScope scope;
  for (Object* d : walk)
    if (!d->isReleased() && !d->willChangeWhat(this, aspect)) return false;
  return true;
}

bool Object::willChangeWhat(Object*, Sel) { return true; }

size_t dependents_count() { return table().lists.size(); }

OrdCltn* dependents_keys() {
  auto* keys = make<OrdCltn>();
  table().lists.forEach([&](const Object* key, OrdCltn*) { keys->add(const_cast<Object*>(key)); });
  return keys;
}

OrdCltn* dependents_values() {
  auto* values = make<OrdCltn>();
  table().lists.forEach([&](const Object*, OrdCltn* list) { values->add(list); });
  return values;
}

namespace detail {

void drop_dependents_list(Object* o) {
  DepTable& t = table();
  A::clear(o, A::kHasDependents);
  OrdCltn* list = t.lists.take(o);
  if (!list) return;
  for (uint32_t i = 0; i < list->size(); ++i) t.joinedAt.erase({o, list->at(static_cast<int>(i))});
  list->free();
}

void forget_dependents(Object* o) {
  DepTable& t = table();
  if (A::has(o, A::kHasDependents)) drop_dependents_list(o);
  if (A::has(o, A::kIsDependent)) {
    A::clear(o, A::kIsDependent);
    const std::vector<Object*> keys = t.joined.take(o);
    for (Object* k : keys)
      if (OrdCltn* l = list_by_address(k)) take_off(l, k, o);
  }
}

}  // namespace detail

}  // namespace rt
