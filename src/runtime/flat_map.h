// Run-time internals: a hash table from object addresses (or pairs of them) to values, kept in one
// array. The run time's side tables (dependents, watches) gain and lose an entry for nearly every
// object an application builds and frees; a table of nodes made an allocation for each.
// Open addressing with linear probing; a removal moves the entries after it back, so there are no
// tombstones. Keys are never the empty key (null); a reference to a value lasts until the next
// insertion or removal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace rt::detail {

inline size_t mix_address(uintptr_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return static_cast<size_t>(x);
}

template <class T>
struct AddressKey {
  static bool empty(T* k) { return k == nullptr; }
  static T* emptyKey() { return nullptr; }
  static size_t hash(T* k) { return mix_address(reinterpret_cast<uintptr_t>(k)); }
};

template <class T>
struct AddressPairKey {
  using Pair = std::pair<T*, T*>;
  static bool empty(const Pair& k) { return k.first == nullptr; }
  static Pair emptyKey() { return {nullptr, nullptr}; }
  static size_t hash(const Pair& k) {
    return mix_address(reinterpret_cast<uintptr_t>(k.first) * 0x9E3779B97F4A7C15ull ^
                       reinterpret_cast<uintptr_t>(k.second));
  }
};

template <class K, class V, class Traits>
class FlatMap {
 public:
  struct Entry {
    K key;
    V value;
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  V* find(const K& key) {
    const size_t i = slotOf(key);
    return i == kNone ? nullptr : &slots_[i].value;
  }
  const V* find(const K& key) const {
    const size_t i = slotOf(key);
    return i == kNone ? nullptr : &slots_[i].value;
  }
  bool contains(const K& key) { return find(key) != nullptr; }
  // Adds the key with V() as its value; false when it was there already.
  bool add(const K& key) {
    const size_t before = size_;
    (*this)[key];
    return size_ != before;
  }

  // The value of the key, made with V() when the key is new.
  V& operator[](const K& key) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    size_t i = home(key);
    for (;; i = (i + 1) & mask_) {
      Entry& e = slots_[i];
      if (Traits::empty(e.key)) break;
      if (e.key == key) return e.value;
    }
    ++size_;
    slots_[i].key = key;
    return slots_[i].value;
  }

  // Takes the key out and answers its value (V() when it was not there).
  V take(const K& key) {
    const size_t i = slotOf(key);
    if (i == kNone) return V();
    V value = std::move(slots_[i].value);
    removeAt(i);
    return value;
  }
  bool erase(const K& key) {
    const size_t i = slotOf(key);
    if (i == kNone) return false;
    removeAt(i);
    return true;
  }

  void clear() {
    slots_.clear();
    mask_ = 0;
    size_ = 0;
  }

  template <class F>
  void forEach(F&& f) {
    for (Entry& e : slots_)
      if (!Traits::empty(e.key)) f(e.key, e.value);
  }

 private:
  static constexpr size_t kNone = ~size_t(0);

  size_t home(const K& key) const { return Traits::hash(key) & mask_; }

  size_t slotOf(const K& key) const {
    if (size_ == 0) return kNone;
    for (size_t i = home(key);; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (Traits::empty(e.key)) return kNone;
      if (e.key == key) return i;
    }
  }

  void grow() {
    std::vector<Entry> old;
    old.swap(slots_);
    const size_t n = old.empty() ? 16 : old.size() * 2;
    slots_.resize(n, Entry{Traits::emptyKey(), V()});
    mask_ = n - 1;
    for (Entry& e : old) {
      if (Traits::empty(e.key)) continue;
      size_t i = home(e.key);
      while (!Traits::empty(slots_[i].key)) i = (i + 1) & mask_;
      slots_[i].key = e.key;
      slots_[i].value = std::move(e.value);
    }
  }

  // Empties slot i and moves back each following entry of the run that would no longer be found.
  void removeAt(size_t i) {
    --size_;
    for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      Entry& e = slots_[j];
      if (Traits::empty(e.key)) break;
      const size_t k = home(e.key);
      // The entry at j may fill the hole at i when its home is not cyclically within (i, j].
      const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (stays) continue;
      slots_[i].key = e.key;
      slots_[i].value = std::move(e.value);
      i = j;
    }
    slots_[i].key = Traits::emptyKey();
    slots_[i].value = V();
  }

  std::vector<Entry> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace rt::detail
