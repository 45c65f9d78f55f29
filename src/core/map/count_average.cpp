#include "core/map/count_average.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/errors.h"
#include "core/map/matrix_loops.h"
#include "core/system/parallel_bands.h"

using namespace mt_loops;

namespace {

// From this many points the sums and averages are taken in bands on the shared workers: each
// point on its own, so the same values on any number of threads.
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

}  // namespace

int mt_accumulate_exact(const datamat* src, doublemat* sum, shortmat* count) {
  if (!has_storage(src) || !has_storage(sum) || !has_storage(count)) return ERR_INVALID_PARAM;
  if (!same_window(sum->window, count->window)) return ERR_WINDOWS_MISMATCHED;
  Overlap o;
  if (!overlap_of(src->window, sum->window, &o)) return ERR_WINDOWS_DISJOINT;
  std::atomic<bool> saturated{false};
  auto rows = [&](int32_t first, int32_t end) {
    bool full = false;
    for (int32_t r = first; r < end; ++r) {
      const int32_t* ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
      double* pm = sum->matrix + o.b_first + int64_t(r) * sum->window.width;
      int16_t* pc = count->matrix + o.b_first + int64_t(r) * sum->window.width;
      for (int32_t i = 0; i < o.cols; ++i) {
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
  return saturated ? ERR_PARAM_OUT_OF_RANGE : 0;
}

int mt_average_exact(datamat* out, const doublemat* sum, const shortmat* count, int16_t min_count) {
  if (!has_storage(out) || !has_storage(sum) || !has_storage(count)) return ERR_INVALID_PARAM;
  if (!same_window(out->window, sum->window) || !same_window(sum->window, count->window))
    return ERR_WINDOWS_MISMATCHED;
  const int16_t least = min_count < 1 ? int16_t(1) : min_count;
  const int64_t n = area(out->window);
  constexpr int64_t kBlock = 4096;  // points per item of the bands
  auto blocks = [&](int32_t first, int32_t end) {
    for (int64_t i = first * kBlock; i < std::min(n, end * kBlock); ++i) {
      const int16_t c = count->matrix[i];
      // Averages of 32-bit values stay inside the 32-bit range; std::round rounds halves away
      // from zero.
      out->matrix[i] = c >= least ? int32_t(std::round(sum->matrix[i] / c)) : kNoData;
    }
  };
  in_bands((n + kBlock - 1) / kBlock, kBlock, 4, blocks);
  return 0;
}
