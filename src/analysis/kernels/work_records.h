// Work records of the analysis functions, owned for one scope: arrays and matrix records from the
// allocation hooks, released on every way out.
#pragma once
#include <algorithm>
#include <cstddef>

#include "core/hooks.h"
#include "core/record_alloc.h"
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

#define TS_WORK_RECORD(Name, type, field, fam)      \
  struct Name {                                     \
    type field;                                     \
    Name() { dm_init_##fam(&field); }               \
    ~Name() { dm_free_##fam(&field); }              \
    Name(const Name&) = delete;                     \
    Name& operator=(const Name&) = delete;          \
  };
TS_WORK_RECORD(DataOwner, datamat, m, data)
TS_WORK_RECORD(FloatOwner, floatmat, m, float)
TS_WORK_RECORD(DoubleOwner, doublemat, m, double)
TS_WORK_RECORD(CurveOwner, flt_pnt2_ary, a, flt_pnt2_ary)
TS_WORK_RECORD(AcOwner, acmat, m, ac)
TS_WORK_RECORD(SliceOwner, slice, a, slice)
#undef TS_WORK_RECORD
