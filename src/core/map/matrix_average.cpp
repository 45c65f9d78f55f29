#include "core/map/matrix_average.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "core/errors.h"
#include "core/map/matrix_loops.h"
#include "core/system/parallel_bands.h"

using namespace mt_loops;

namespace {

// From this many points the double sums and averages are taken in bands on the shared workers:
// each point on its own, so the same values on any number of threads.
constexpr int64_t kThreadedPoints = int64_t(1) << 18;

// body(first, end) over 0 .. n - 1 in bands of at least `band` (per_item points each) where
// the work is large enough, else on this thread.
template <typename F>
void in_bands(int64_t n, int64_t per_item, int32_t band, F& body) {
  if (n * per_item < kThreadedPoints) {
    body(0, int32_t(n));
    return;
  }
  u_parallel_bands(int32_t(n), band, body);
}

// Counts wrap like the 16-bit values they are.
inline int16_t bump(int16_t c) { return int16_t(c + 1); }

// The window checks shared by the three accumulations: the source must meet the sum, and the
// count must have the sum's window.
template <typename Src, typename Sum>
int accumulation_windows(const Src* src, const Sum* sum, const shortmat* count, Overlap* o) {
  if (!overlap_of(src->window, sum->window, o)) return ERR_WINDOWS_DISJOINT;
  if (!same_window(sum->window, count->window)) return ERR_WINDOWS_MISMATCHED;
  return 0;
}


// The sum that adding v to the sum s of count c makes: s + v, or v alone where the count is 0 or
// below (0.0 + v is v exactly).
inline double added(int32_t v, double s, int32_t c) { return (c > 0 ? s : 0.0) + double(v); }

// Whether adding v (when valid) to the sum s of count c takes the sum out of the float range.
inline bool leaves_range(int32_t v, double s, int32_t c) {
  return dm_valid(v) & !(std::fabs(added(v, s, c)) < kNoDouble);
}

// Whether a sum of a row of n could leave the float range when a 32-bit value is added: only one
// of 2^65 or more (or not finite) can, and the bits of all the row's sums or-ed together have an
// exponent of 65 or more when one of them has (an or is at least as large as each of its terms,
// and sums below 2^65 have exponents of at most 0b10000111111). One or per value, which
// vectorises.
bool row_may_leave_range(const double* __restrict pm, int32_t n) {
  uint64_t bits = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint64_t b;
    std::memcpy(&b, pm + i, sizeof b);
    bits |= b;
  }
  return ((bits >> 52) & 0x7FF) >= 1023 + 65;
}

// Adds the valid values of a row of n to their sums and counts (a sum starts over where its count
// is 0 or below, a count stops at 32767); answers whether a count was already there. Every point
// is stored, an unchanged one as it was, so that the loop has no branch and vectorises.
bool add_row(const int32_t* __restrict ps, double* __restrict pm, int16_t* __restrict pc, int32_t n) {
  int32_t full = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = ps[i];
    const int16_t c = pc[i];
    const double s = pm[i];
    const int32_t valid = int32_t(dm_valid(v));
    full |= valid & int32_t(c == INT16_MAX);
    pm[i] = valid ? added(v, s, c) : s;
    // The count's step in masks, not in nested selects, which the compiler does not vectorise:
    // 1 (0 at the ceiling) above 0, else to 1; nothing where the value is invalid.
    const int16_t above = int16_t(-int16_t(c > 0)), take = int16_t(-valid);
    const int16_t step = int16_t((above & int16_t(c != INT16_MAX)) | (~above & int16_t(1 - c)));
    pc[i] = int16_t(c + (step & take));
  }
  return full != 0;
}

}  // namespace

int mt_accumulate_int(const datamat* src, datamat* sum, shortmat* count) {
  Overlap o;
  if (int err = accumulation_windows(src, sum, count, &o)) return err;
  for (int32_t r = 0; r < o.rows; ++r) {
    const int32_t* ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
    int32_t* pm = sum->matrix + o.b_first + int64_t(r) * sum->window.width;
    int16_t* pc = count->matrix + o.b_first + int64_t(r) * sum->window.width;
    for (int32_t i = 0; i < o.cols; ++i) {
      int32_t v = ps[i], s = pm[i];
      int16_t c = pc[i];
      bool has = dm_valid(s);
      int32_t ns = has ? int32_t(uint32_t(s) + uint32_t(v)) : v;
      int16_t nc = has ? bump(c) : int16_t(1);
      pm[i] = dm_valid(v) ? ns : s;
      pc[i] = dm_valid(v) ? nc : c;
    }
  }
  return 0;
}

int mt_average_int(datamat* sum, const shortmat* count, int16_t min_count) {
  if (!same_window(sum->window, count->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = area(sum->window);
  int32_t* ps = sum->matrix;
  const int16_t* pc = count->matrix;
  for (int64_t i = 0; i < n; ++i) {
    int32_t s = ps[i];
    int16_t c = pc[i];
    // A valid sum over a count of at least 1 averages to a valid 32-bit value; a count of 0 or
    // below (a min count under 1, or a wrapped count) has no average.
    bool enough = (c >= min_count) & (c > 0);
    double q = double(s) / double(enough ? c : int16_t(1));
    bool fits;
    int32_t avg = round_checked(q, kInt32LoExcl, kInt32HiExcl, &fits);
    int32_t out = enough ? avg : kNoData;
    ps[i] = dm_valid(s) ? out : s;
  }
  return 0;
}

int mt_accumulate(const datamat* src, doublemat* sum, shortmat* count) {
  if (!has_storage(src) || !has_storage(sum) || !has_storage(count)) return ERR_INVALID_PARAM;
  Overlap o;
  if (int err = accumulation_windows(src, sum, count, &o)) return err;
  auto at = [&](int32_t r, const int32_t** ps, double** pm, int16_t** pc) {
    *ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
    *pm = sum->matrix + o.b_first + int64_t(r) * sum->window.width;
    *pc = count->matrix + o.b_first + int64_t(r) * sum->window.width;
  };
  // The first point (in row order) whose sum would leave the float range: it and every later
  // point are left alone. A band of rows looks over its sums (one or of their bits, a point at a
  // time only in a row that could hold such a sum) and then adds, while the band is still in the
  // cache: the memory is passed over once. It adds only once the bands before it have looked
  // over theirs, so that no band writes past a point where an earlier one stops. checked[r] is
  // the end of the band starting at row r once that band has looked over its sums.
  std::atomic<int64_t> first_out{INT64_MAX};
  std::unique_ptr<std::atomic<int32_t>[]> checked(new std::atomic<int32_t>[size_t(o.rows)]());
  std::atomic<bool> saturated{false};
  const bool in_order = int64_t(o.rows) * o.cols < kThreadedPoints || u_parallel_threads() == 1;
  auto band = [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const int32_t* ps;
      double* pm;
      int16_t* pc;
      at(r, &ps, &pm, &pc);
      if (!row_may_leave_range(pm, o.cols)) continue;
      int32_t i = 0;
      while (i < o.cols && !leaves_range(ps[i], pm[i], pc[i])) ++i;
      if (i == o.cols) continue;
      const int64_t k = int64_t(r) * o.cols + i;
      for (int64_t seen = first_out.load(); k < seen && !first_out.compare_exchange_weak(seen, k);) {
      }
      break;
    }
    checked[size_t(first)].store(end, std::memory_order_release);
    for (int32_t r = in_order ? first : 0; r < first;) {
      const int32_t e = checked[size_t(r)].load(std::memory_order_acquire);
      if (e == 0) {
        std::this_thread::yield();
        continue;
      }
      r = e;
    }
    const int64_t stop = first_out.load();
    bool full = false;
    for (int32_t r = first; r < end; ++r) {
      const int32_t* ps;
      double* pm;
      int16_t* pc;
      at(r, &ps, &pm, &pc);
      const int64_t left = stop - int64_t(r) * o.cols;
      if (left <= 0) break;
      full |= add_row(ps, pm, pc, left < o.cols ? int32_t(left) : o.cols);
    }
    if (full) saturated = true;
  };
  // On one thread the rows are taken in order, one at a time, so that a row's sums are still in
  // the first-level cache when they are added after being looked over.
  constexpr int32_t kBandRows = 16;
  if (in_order) {
    for (int32_t r = 0; r < o.rows; ++r) band(r, r + 1);
  } else {
    u_parallel_bands(o.rows, kBandRows, band);
  }
  if (first_out.load() != INT64_MAX) return ERR_FP_OVERFLOW;
  return saturated ? ERR_PARAM_OUT_OF_RANGE : 0;
}

int mt_average(datamat* out, const doublemat* sum, const shortmat* count, int16_t min_count) {
  if (!has_storage(out) || !has_storage(sum) || !has_storage(count)) return ERR_INVALID_PARAM;
  if (!same_window(out->window, sum->window) || !same_window(out->window, count->window))
    return ERR_WINDOWS_MISMATCHED;
  const int16_t least = min_count < 1 ? int16_t(1) : min_count;
  const int64_t n = area(out->window);
  constexpr int64_t kBlock = 4096;  // points per item of the bands
  auto blocks = [&](int32_t first, int32_t end) {
    for (int64_t i = first * kBlock; i < std::min(n, end * kBlock); ++i) {
      const double s = sum->matrix[i];
      const int16_t c = count->matrix[i];
      const bool ok = dm_valid(s) & (c >= least);
      // A sum can average to beyond 32 bits; such a point has no integer value.
      bool fits;
      const int32_t avg = round_checked(s / double(ok ? c : int16_t(1)), kInt32LoExcl, double(kNoDataMin), &fits);
      out->matrix[i] = (ok & fits) ? avg : kNoData;
    }
  };
  in_bands((n + kBlock - 1) / kBlock, kBlock, 4, blocks);
  return 0;
}

int mt_accumulate_double(const doublemat* src, doublemat* sum, shortmat* count) {
  Overlap o;
  if (int err = accumulation_windows(src, sum, count, &o)) return err;
  for (int32_t r = 0; r < o.rows; ++r) {
    const double* ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
    double* pm = sum->matrix + o.b_first + int64_t(r) * sum->window.width;
    int16_t* pc = count->matrix + o.b_first + int64_t(r) * sum->window.width;
    auto new_sum = [=](int64_t i) {
      double v = ps[i], s = pm[i] + v;
      return pc[i] != 0 ? s : v;
    };
    auto bad = [=](int64_t i) {
      double s = new_sum(i);
      return dm_valid(ps[i]) & ((s <= -kNoDouble) | (s >= kNoDouble)) ? 1.0 : 0.0;
    };
    auto apply = [=](int64_t i) {
      int16_t c = pc[i];
      double ns = new_sum(i);
      int16_t nc = c != 0 ? bump(c) : int16_t(1);
      bool take = dm_valid(ps[i]);
      pm[i] = take ? ns : pm[i];
      pc[i] = take ? nc : c;
    };
    int64_t at = apply_until_bad(o.cols, bad, apply);
    if (at >= 0) {
      pm[at] = new_sum(at);  // the failing sum is kept; its count is not advanced
      return ERR_FP_OVERFLOW;
    }
  }
  return 0;
}

int mt_average_double(doublemat* out, const doublemat* sum, const shortmat* count,
                      int16_t min_count) {
  if (!same_window(out->window, sum->window) || !same_window(out->window, count->window))
    return ERR_WINDOWS_MISMATCHED;
  const int16_t least = min_count < 1 ? int16_t(1) : min_count;
  const int64_t n = area(out->window);
  double* po = out->matrix;
  const double* ps = sum->matrix;
  const int16_t* pc = count->matrix;
  for (int64_t i = 0; i < n; ++i) {
    double s = ps[i];
    int16_t c = pc[i];
    bool ok = dm_valid(s) & (c >= least);
    double q = s / double(ok ? c : int16_t(1));
    po[i] = ok ? q : kNoDouble;
  }
  return 0;
}
