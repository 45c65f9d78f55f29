/*
 * Blanks outlying points of a height map in one pass over its rows. For each row it first totals
 * the valid values of every column over three rows, then builds each point's neighbourhood from
 * three adjacent column totals. Sums are read from the copy and results written to the map, so a
 * removed spike still counts for its neighbours.
 */
#include "core/spike_removal.h"

#include <cstring>

#include "core/errors.h"
#include "core/matrix_loops.h"

int mt_remove_spikes(datamat* m, int32_t threshold) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  const int W = m->window.width, H = m->window.height;
  if (W <= 2 || H <= 2) return 0;
  // The copy, and per-column sums and counts of valid values over three rows.
  const int64_t n = int64_t(W) * H;
  mt_loops::Scratch<int32_t> copy{int32_t(n)};
  mt_loops::Scratch<int64_t> col_sum(W);
  mt_loops::Scratch<int32_t> col_cnt(W);
  // Checked before the first write, so a failed allocation leaves the map unchanged.
  if (!copy.p || !col_sum.p || !col_cnt.p) return ERR_NO_MEM;
  std::memcpy(copy.p, m->matrix, size_t(n) * sizeof(int32_t));
  for (int r = 0; r < H; ++r) {
    for (int c = 0; c < W; ++c) {
      int64_t s = 0;
      int32_t k = 0;
      for (int rr = r - 1; rr <= r + 1; ++rr) {
        if (rr < 0 || rr >= H) continue;
        int32_t v = copy.p[int64_t(rr) * W + c];
        bool ok = v < kNoDataMin;
        s += ok ? v : 0;
        k += ok;
      }
      col_sum.p[c] = s;
      col_cnt.p[c] = k;
    }
    const int32_t* src = copy.p + int64_t(r) * W;
    int32_t* dst = m->matrix + int64_t(r) * W;
    for (int c = 0; c < W; ++c) {
      const int32_t v = src[c];
      if (v >= kNoDataMin) continue;
      // The point itself is taken out of its column. With 100 amid eight 10s the columns total 30,
      // 120 and 30, so s is 80, k is 8 and diff is 90: a threshold of 89 removes it, 90 keeps it.
      int64_t s = col_sum.p[c] - v;
      int32_t k = col_cnt.p[c] - 1;
      if (c > 0) s += col_sum.p[c - 1], k += col_cnt.p[c - 1];
      if (c + 1 < W) s += col_sum.p[c + 1], k += col_cnt.p[c + 1];
      if (k < 4) continue;
      int64_t diff = int64_t(v) - s / k;
      // Widened before negation, since the lowest 32-bit value has no positive counterpart.
      if (diff > threshold || diff < -int64_t(threshold)) dst[c] = kNoData;
    }
  }
  return 0;
}
