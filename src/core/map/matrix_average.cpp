#include "core/map/matrix_average.h"

#include <algorithm>
#include <atomic>
#include <cmath>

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
  auto at = [&](int32_t r, int32_t i, const int32_t** ps, double** pm, int16_t** pc) {
    *ps = src->matrix + o.a_first + int64_t(r) * src->window.width + i;
    *pm = sum->matrix + o.b_first + int64_t(r) * sum->window.width + i;
    *pc = count->matrix + o.b_first + int64_t(r) * sum->window.width + i;
  };
  // The first point (in row order) whose sum would leave the float range: it and every later
  // point are left alone. Sums of 32-bit values never get there from a cleared sum, so this
  // pass reads only.
  std::atomic<int64_t> first_bad{INT64_MAX};
  auto check = [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const int32_t* ps;
      double* pm;
      int16_t* pc;
      at(r, 0, &ps, &pm, &pc);
      for (int32_t i = 0; i < o.cols; ++i) {
        if (!dm_valid(ps[i])) continue;
        const double s = pc[i] > 0 ? pm[i] + double(ps[i]) : double(ps[i]);
        if (!(std::fabs(s) < kNoDouble)) {
          const int64_t k = int64_t(r) * o.cols + i;
          for (int64_t seen = first_bad; k < seen && !first_bad.compare_exchange_weak(seen, k);) {
          }
          return;
        }
      }
    }
  };
  in_bands(o.rows, o.cols, 16, check);
  const int64_t stop = first_bad;
  std::atomic<bool> saturated{false};
  auto rows = [&](int32_t first, int32_t end) {
    bool full = false;
    for (int32_t r = first; r < end; ++r) {
      const int32_t* ps;
      double* pm;
      int16_t* pc;
      at(r, 0, &ps, &pm, &pc);
      const int64_t left = stop - int64_t(r) * o.cols;
      const int32_t cols = left < o.cols ? int32_t(std::max<int64_t>(left, 0)) : o.cols;
      for (int32_t i = 0; i < cols; ++i) {
        const int32_t v = ps[i];
        if (!dm_valid(v)) continue;
        const int16_t c = pc[i];
        pm[i] = c > 0 ? pm[i] + double(v) : double(v);
        if (c == INT16_MAX) full = true;
        pc[i] = c > 0 ? int16_t(c < INT16_MAX ? c + 1 : c) : int16_t(1);
      }
    }
    if (full) saturated = true;
  };
  in_bands(o.rows, o.cols, 16, rows);
  if (stop != INT64_MAX) return ERR_FP_OVERFLOW;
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
