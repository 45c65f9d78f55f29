// Records owned by one holder: a map or array of one family, initialised empty, allocated through
// the record hooks and released on every way out. One holder per family, in place of a struct
// written again in each file that needs a temporary or hands a record on.
//
// A holder moves and never copies: the record and its storage go to the new holder, the old one
// is left empty (and may be reused), so a function can return the map it read and a container of
// holders frees each record once. release() hands the record to a caller that keeps it elsewhere
// (a slot of the application): from then on that caller frees it.
//
//   DataOwner t(window);                 // the window set, no storage yet
//   if (int e = t.alloc()) return e;     // storage for it
//   SliceOwner p;
//   if (int e = p.alloc(n)) return e;    // n points
//   datamat kept = t.release();          // kept elsewhere, freed by its new owner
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
  OwnedMatrix(OwnedMatrix&& other) noexcept : m(other.m) { Init(&other.m); }
  OwnedMatrix& operator=(OwnedMatrix&& other) noexcept {
    if (this != &other) {
      Free(&m);
      m = other.m;
      Init(&other.m);
    }
    return *this;
  }
  // The record with its storage; the holder is left empty.
  [[nodiscard]] Rec release() {
    Rec r = m;
    Init(&m);
    return r;
  }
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
  OwnedArray(OwnedArray&& other) noexcept : a(other.a) { Init(&other.a); }
  OwnedArray& operator=(OwnedArray&& other) noexcept {
    if (this != &other) {
      Free(&a);
      a = other.a;
      Init(&other.a);
    }
    return *this;
  }
  [[nodiscard]] Rec release() {
    Rec r = a;
    Init(&a);
    return r;
  }
  // Storage for n elements; on failure the array stays empty.
  int alloc(int32_t n) {
    a.count = n;
    int e = Alloc(&a);
    if (e) a.count = 0;
    return e;
  }
};

// N records of one family side by side, for the readers that fill entry i of an array of them (a
// data file's data sets: df_r_mult_bin_dataset and the check of their attributes take the arrays
// whole, so a row of single holders, which is no array of records, would not do). Each entry starts
// empty and is freed on every way out unless released.
template <class Rec, int N, void (*Init)(Rec*), void (*Free)(Rec*)>
struct OwnedRecords {
  Rec at[N];
  OwnedRecords() {
    for (Rec& r : at) Init(&r);
  }
  ~OwnedRecords() {
    for (Rec& r : at) Free(&r);
  }
  OwnedRecords(const OwnedRecords&) = delete;
  OwnedRecords& operator=(const OwnedRecords&) = delete;
  Rec* data() { return at; }
  Rec& operator[](int i) { return at[i]; }
  // Entry i with its storage; the entry is left empty.
  [[nodiscard]] Rec release(int i) {
    Rec r = at[i];
    Init(&at[i]);
    return r;
  }
};

using DataOwner = OwnedMatrix<datamat, dm_init_data, dm_alloc_data, dm_free_data>;
using ShortOwner = OwnedMatrix<shortmat, dm_init_short, dm_alloc_short, dm_free_short>;
using FloatOwner = OwnedMatrix<floatmat, dm_init_float, dm_alloc_float, dm_free_float>;
using DoubleOwner = OwnedMatrix<doublemat, dm_init_double, dm_alloc_double, dm_free_double>;
using AcOwner = OwnedMatrix<acmat, dm_init_ac, dm_alloc_ac, dm_free_ac>;
using MaskOwner = OwnedMatrix<mask, dm_init_mask, dm_alloc_mask, dm_free_mask>;
using SliceOwner = OwnedArray<slice, dm_init_slice, dm_alloc_slice, dm_free_slice>;
using CurveOwner = OwnedArray<flt_pnt2_ary, dm_init_flt_pnt2_ary, dm_alloc_flt_pnt2_ary, dm_free_flt_pnt2_ary>;
using DblAryOwner = OwnedArray<dbl_ary, dm_init_dbl_ary, dm_alloc_dbl_ary, dm_free_dbl_ary>;
template <int N>
using DataOwners = OwnedRecords<datamat, N, dm_init_data, dm_free_data>;
template <int N>
using AcOwners = OwnedRecords<acmat, N, dm_init_ac, dm_free_ac>;
