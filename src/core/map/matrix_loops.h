// Loop machinery shared by the element-wise matrix operations: window equality, the overlap of
// two windows, temporary row tables through the allocation hooks, and the chunked loop that
// stops cleanly at the first failing point. Internal to the matrix library.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/hooks.h"
#include "core/records.h"
#include "core/row_access.h"
#include "core/window.h"

namespace mt_loops {

// A record that can be read or written: not null and with storage. The matrix operations answer
// ERR_BAD_PARAM for any other.
template <typename Rec>
inline bool has_storage(const Rec* m) {
  return m && m->matrix;
}

inline int64_t area(const windowInfo& w) {
  return (w.width > 0 && w.height > 0) ? int64_t(w.width) * w.height : 0;
}

// The common part of two windows, with the element index of its top-left point in a record of
// each window. Rows and columns are 0 when a window is empty.
struct Overlap {
  int32_t x0, y0;  // absolute top-left of the overlap
  int32_t rows, cols;
  int64_t a_first, b_first;  // element index of (x0, y0) in each record
};

// False when the windows have no point in common.
inline bool overlap_of(const windowInfo& a, const windowInfo& b, Overlap* o) {
  if (wn_compare(&a, &b) == WN_DISJOINT) return false;
  int32_t x0 = a.x > b.x ? a.x : b.x;
  int32_t y0 = a.y > b.y ? a.y : b.y;
  int32_t x1 = wn_right(a) < wn_right(b) ? wn_right(a) : wn_right(b);
  int32_t y1 = wn_bottom(a) < wn_bottom(b) ? wn_bottom(a) : wn_bottom(b);
  o->x0 = x0;
  o->y0 = y0;
  o->cols = x1 >= x0 ? x1 - x0 + 1 : 0;
  o->rows = y1 >= y0 ? y1 - y0 + 1 : 0;
  o->a_first = (int64_t(y0) - a.y) * a.width + (x0 - a.x);
  o->b_first = (int64_t(y0) - b.y) * b.width + (x0 - b.x);
  return true;
}

// Writes `value` over every point of a record of window w outside the overlap o: the rows above
// and below it and, in its rows, the columns left and right of it.
template <typename T>
void fill_outside(T* m, const windowInfo& w, const Overlap& o, T value) {
  const int64_t width = w.width;
  const int64_t top = o.y0 - w.y, left = o.x0 - w.x;
  const int64_t right = width - left - o.cols;
  const int64_t bottom = w.height - top - o.rows;
  for (int64_t i = 0; i < top * width; ++i) m[i] = value;
  for (int64_t r = 0; r < o.rows; ++r) {
    T* row = m + (top + r) * width;
    for (int64_t c = 0; c < left; ++c) row[c] = value;
    for (int64_t c = left + o.cols; c < left + o.cols + right; ++c) row[c] = value;
  }
  T* tail = m + (top + o.rows) * width;
  for (int64_t i = 0; i < bottom * width; ++i) tail[i] = value;
}

// Row-pointer tables for the equal-window operations: `n` tables of `rows` pointers in one block
// from dm_alloc, released on every path by the destructor.
template <typename T>
class RowTables {
 public:
  RowTables(int n, int rows) : rows_(rows) {
    block_ = static_cast<T**>(dm_alloc(sizeof(T*) * size_t(n) * size_t(rows)));
  }
  ~RowTables() {
    if (block_) dm_free(block_);
  }
  RowTables(const RowTables&) = delete;
  RowTables& operator=(const RowTables&) = delete;
  bool ok() const { return block_ != nullptr; }
  T** table(int i) { return block_ + size_t(i) * size_t(rows_); }

 private:
  T** block_;
  int rows_;
};

// Loops that stop cleanly at the first point failing a limit check, leaving it and every later
// point alone. They run in chunks so that the per-point loops stay branch-free: a chunk is
// computed and checked as a whole, and only a chunk that holds a failing point is redone point
// by point. Failure flags are 1 or 0 in a type as wide as the elements (int32_t for 32-bit
// elements, double for doubles), which keeps the flag sum vectorisable on plain SSE2 (a count of
// failures in a double stays exact). Both answer the index of the first failing point, or -1.
constexpr int64_t kChunk = 1024;

// One output: `compute(k, &r)` forms point k's new value in r and answers its failure flag. A
// chunk's values go to a buffer first and are copied to dst once the chunk has passed, so each
// value is computed once and dst may alias the inputs.
template <typename T, typename Compute>
int64_t store_until_bad(T* dst, int64_t n, Compute compute) {
  alignas(64) T tmp[kChunk];
  for (int64_t i0 = 0; i0 < n; i0 += kChunk) {
    const int64_t len = n - i0 < kChunk ? n - i0 : kChunk;
    decltype(compute(i0, tmp)) any = 0;
    for (int64_t k = 0; k < len; ++k) any += compute(i0 + k, &tmp[k]);
    if (any) {
      for (int64_t k = 0; k < len; ++k) {
        if (compute(i0 + k, &tmp[k])) return i0 + k;
        dst[i0 + k] = tmp[k];
      }
      continue;
    }
    std::memcpy(dst + i0, tmp, size_t(len) * sizeof(T));
  }
  return -1;
}

// Several outputs: `bad(k)` answers point k's failure flag and `apply(k)` computes and stores
// point k; a chunk is checked as a whole before it is applied.
template <typename Bad, typename Apply>
int64_t apply_until_bad(int64_t n, Bad bad, Apply apply) {
  for (int64_t i0 = 0; i0 < n; i0 += kChunk) {
    const int64_t i1 = n - i0 < kChunk ? n : i0 + kChunk;
    decltype(bad(i0)) any = 0;
    for (int64_t k = i0; k < i1; ++k) any += bad(k);
    if (any) {
      for (int64_t k = i0; k < i1; ++k) {
        if (bad(k)) return k;
        apply(k);
      }
      continue;
    }
    for (int64_t k = i0; k < i1; ++k) apply(k);
  }
  return -1;
}

// Rounds half away from zero: add 0.5 with the sign of the value, then truncate. `fits` tells
// whether the truncated value lies in [lo_excl + 1, hi_excl - 1]; the integer is 0 otherwise, so
// that the conversion is always defined (and stays vectorisable).
inline int32_t round_checked(double p, double lo_excl, double hi_excl, bool* fits) {
  double q = p + (p < 0 ? -0.5 : 0.5);  // a select of constants keeps the loop branch-free
  bool in = (q > lo_excl) & (q < hi_excl);
  *fits = in;
  return int32_t(in ? q : 0.0);
}

// Bounds for round_checked: the whole 32-bit range.
constexpr double kInt32LoExcl = -2147483649.0;
constexpr double kInt32HiExcl = 2147483648.0;

// Rows of the examined window: the first one and the step in elements to the next (negative for
// masks, whose rows are stored bottom-up).
template <typename T>
struct Rows {
  const T* first;
  int64_t step;
  const T* row(int32_t r) const { return first + r * step; }
};

// A temporary table from the allocation hooks, released on every path.
template <typename T>
struct Scratch {
  T* p = nullptr;
  explicit Scratch(int32_t n) : p(n > 0 ? static_cast<T*>(dm_alloc(size_t(n) * sizeof(T))) : nullptr) {}
  ~Scratch() {
    if (p) dm_free(p);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// Scratch memory kept by the calling thread between calls, for kernels run again and again on
// maps of one size: fresh large blocks come from the system as untouched pages, and the first
// write to each costs a page fault, which on a 1024 x 1024 map costs more than the kernel's
// arithmetic. Each (type, tag) pair is one buffer per thread, so a kernel uses one tag per
// buffer it holds at once and never calls another kernel holding the same pair. The memory
// grows to the largest size asked and stays until the thread ends. p is null for no elements or
// when the memory cannot be had; contents are undefined.
template <typename T, int Tag>
struct KeptScratch {
  T* p = nullptr;
  explicit KeptScratch(size_t n) {
    if (n == 0) return;
    Block& b = block();
    if (b.capacity < n) {
      std::free(b.data);
      b.data = static_cast<T*>(std::malloc(n * sizeof(T)));
      b.capacity = b.data ? n : 0;
    }
    p = b.data;
  }

 private:
  struct Block {
    T* data = nullptr;
    size_t capacity = 0;
    ~Block() { std::free(data); }
  };
  static Block& block() {
    thread_local Block b;
    return b;
  }
};

inline Rows<int32_t> rows_of(const datamat* m, const windowInfo* w) {
  return {mt_data_elem(m, w->x, w->y), m->window.width};
}
inline Rows<uint8_t> rows_of(const mask* m, const windowInfo* w) {
  return {mt_mask_elem(m, w->x, w->y), -int64_t(mask_padded_width(m->window))};
}
inline Rows<int16_t> rows_of(const shortmat* m, const windowInfo* w) {
  return {mt_i16_ptr_at(m, w->x, w->y), m->window.width};
}

}  // namespace mt_loops
