// Work arrays of the analysis functions, owned for one scope, beside the record holders of
// core/record_owner.h.
#pragma once
#include <algorithm>
#include <cstddef>

#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/records.h"

// n elements (at least one is allocated); p is null when the hooks had no memory.
template <typename T>
struct WorkArray {
  T* p = nullptr;
  WorkArray() = default;
  explicit WorkArray(size_t n) : p(static_cast<T*>(dm_alloc(std::max<size_t>(n, 1) * sizeof(T)))) {}
  ~WorkArray() { dm_free(p); }
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;
};


// Allocates a work map on a window (dm_alloc_data's answer); the owner releases it.
inline int alloc_on(DataOwner* o, const windowInfo& w) {
  o->m.window = w;
  return dm_alloc_data(&o->m);
}
