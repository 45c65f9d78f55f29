// A work profile owned for one scope: initialised empty, allocated through the record hooks and
// released on every way out.
#pragma once
#include <cstdint>

#include "core/record_alloc.h"

struct SliceOwner {
  slice s;
  SliceOwner() { dm_init_slice(&s); }
  ~SliceOwner() { dm_free_slice(&s); }
  SliceOwner(const SliceOwner&) = delete;
  SliceOwner& operator=(const SliceOwner&) = delete;
  int alloc(int32_t n) {
    s.count = n;
    return dm_alloc_slice(&s);
  }
};
