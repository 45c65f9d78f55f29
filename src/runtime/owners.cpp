#include "runtime/owners.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace rt::detail {
namespace {

struct Watches {
  std::mutex lock;
  std::unordered_map<Object*, std::vector<Object**>> slots;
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
  w.slots[o].push_back(slot);
}

void unwatch(Object* o, Object** slot) {
  Watches& w = watches();
  std::lock_guard<std::mutex> g(w.lock);
  auto it = w.slots.find(o);
  if (it == w.slots.end()) return;
  std::vector<Object**>& v = it->second;
  for (size_t i = v.size(); i-- > 0;)
    if (v[i] == slot) {
      v.erase(v.begin() + ptrdiff_t(i));
      break;
    }
  if (v.empty()) w.slots.erase(it);
}

void clear_watches(Object* o) {
  Watches& w = watches();
  std::lock_guard<std::mutex> g(w.lock);
  if (w.slots.empty()) return;
  auto it = w.slots.find(o);
  if (it == w.slots.end()) return;
  for (Object** slot : it->second) *slot = nullptr;
  w.slots.erase(it);
}

}  // namespace rt::detail
