// Records owned for one scope: a map or array of one family, initialised empty, allocated through
// the record hooks and released on every way out. One holder per family, in place of a struct
// written again in each file that needs a temporary.
//
//   DataOwner t(window);                 // the window set, no storage yet
//   if (int e = t.alloc()) return e;     // storage for it
//   SliceOwner p;
//   if (int e = p.alloc(n)) return e;    // n points
#pragma once
#include <algorithm>
#include <cstdint>

#include "core/record_alloc.h"
#include "core/records.h"

template <class Rec, void (*Init)(Rec*), int (*Alloc)(Rec*), void (*Free)(Rec*)>
struct OwnedMatrix {
  Rec m;
  OwnedMatrix() { Init(&m); }
  explicit OwnedMatrix(const windowInfo& w) : OwnedMatrix() { m.window = w; }
  ~OwnedMatrix() { Free(&m); }
  OwnedMatrix(const OwnedMatrix&) = delete;
  OwnedMatrix& operator=(const OwnedMatrix&) = delete;
  // Storage for the record's window, or for w.
  int alloc() { return Alloc(&m); }
  int alloc(const windowInfo& w) {
    m.window = w;
    return Alloc(&m);
  }
  // Storage for w with every point `fill`.
  template <class V>
  int alloc(const windowInfo& w, V fill) {
    if (int e = alloc(w)) return e;
    std::fill(m.matrix, m.matrix + int64_t(w.width) * w.height, fill);
    return 0;
  }
};

template <class Rec, void (*Init)(Rec*), int (*Alloc)(Rec*), void (*Free)(Rec*)>
struct OwnedArray {
  Rec a;
  OwnedArray() { Init(&a); }
  ~OwnedArray() { Free(&a); }
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  // Storage for n elements; on failure the array stays empty.
  int alloc(int32_t n) {
    a.count = n;
    int e = Alloc(&a);
    if (e) a.count = 0;
    return e;
  }
};

using DataOwner = OwnedMatrix<datamat, dm_init_data, dm_alloc_data, dm_free_data>;
using ShortOwner = OwnedMatrix<shortmat, dm_init_short, dm_alloc_short, dm_free_short>;
using FloatOwner = OwnedMatrix<floatmat, dm_init_float, dm_alloc_float, dm_free_float>;
using DoubleOwner = OwnedMatrix<doublemat, dm_init_double, dm_alloc_double, dm_free_double>;
using AcOwner = OwnedMatrix<acmat, dm_init_ac, dm_alloc_ac, dm_free_ac>;
using SliceOwner = OwnedArray<slice, dm_init_slice, dm_alloc_slice, dm_free_slice>;
using CurveOwner = OwnedArray<flt_pnt2_ary, dm_init_flt_pnt2_ary, dm_alloc_flt_pnt2_ary, dm_free_flt_pnt2_ary>;
using DblAryOwner = OwnedArray<dbl_ary, dm_init_dbl_ary, dm_alloc_dbl_ary, dm_free_dbl_ary>;
