#include "runtime/owners.h"

#include <mutex>
#include <vector>

#include "runtime/flat_map.h"
#include "runtime/object_access.h"

namespace rt::detail {
namespace {

struct Watches {
  std::mutex lock;
  FlatMap<Object*, std::vector<Object**>, AddressKey<Object>> slots;
};

// Never destroyed: objects may be freed by static destructors.
Watches& watches() {
  static Watches* w = new Watches;
  return *w;
}

}  // namespace

void watch(Object* o, Object** slot) {
  Watches& w = watches();
  std::lock_guard<std::mutex> g(w.lock);
  ObjectAccess::set(o, ObjectAccess::kWatched);
  w.slots[o].push_back(slot);
}

void unwatch(Object* o, Object** slot) {
  Watches& w = watches();
  std::lock_guard<std::mutex> g(w.lock);
  std::vector<Object**>* v = w.slots.find(o);
  if (!v) return;
  for (size_t i = v->size(); i-- > 0;)
    if ((*v)[i] == slot) {
      v->erase(v->begin() + ptrdiff_t(i));
      break;
    }
  if (v->empty()) w.slots.erase(o);
}

// Every object that ends passes here: one never watched is known by its flag, without the lock
// and the look-up.
void clear_watches(Object* o) {
  if (!ObjectAccess::has(o, ObjectAccess::kWatched)) return;
  Watches& w = watches();
  std::lock_guard<std::mutex> g(w.lock);
  ObjectAccess::clear(o, ObjectAccess::kWatched);
  if (w.slots.empty()) return;
  for (Object** slot : w.slots.take(o)) *slot = nullptr;
}

}  // namespace rt::detail
