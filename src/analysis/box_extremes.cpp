/*
 * Finds the boxes with running sums, so that the work does not grow with the box's area. As the
 * box moves down, one row enters the column sums and one leaves; as it moves right, one column
 * enters the box sum and one leaves. A count of points with data travels beside each sum, because
 * the mean is over those points alone.
 */
#include "analysis/box_extremes.h"

#include "core/errors.h"
#include "core/map/matrix_loops.h"
#include "core/window.h"

int mt_box_extremes(const datamat* m, const windowInfo* w, int bw, int bh, int min_count, windowInfo* highest,
                    windowInfo* lowest) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  const windowInfo win = w ? *w : m->window;
  if (w && !wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  const int W = win.width, H = win.height;
  if (bw < 1 || bh < 1 || bw > W || bh > H) return ERR_IMPROPER_WINDOW;
  // Column sums and counts over the box's rows, moved down one row per box row. Sums are 64-bit:
  // a box of large values would overflow 32 bits.
  mt_loops::Scratch<int64_t> col_sum(W);
  mt_loops::Scratch<int32_t> col_cnt(W);
  if (!col_sum.p || !col_cnt.p) return ERR_NO_MEM;
  const int32_t* first = mt_data_elem(m, win.x, win.y);
  const int64_t stride = m->window.width;
  auto add_row = [&](int r, int sign) {
    const int32_t* row = first + r * stride;
    for (int c = 0; c < W; ++c) {
      const bool ok = row[c] < kNoDataMin;
      col_sum.p[c] += sign * int64_t(ok ? row[c] : 0);
      col_cnt.p[c] += sign * int32_t(ok);
    }
  };
  for (int c = 0; c < W; ++c) col_sum.p[c] = 0, col_cnt.p[c] = 0;
  // Only bh - 1 rows are loaded here: each turn of the loop below adds the box's bottom row before
  // it sums.
  for (int r = 0; r < bh - 1; ++r) add_row(r, 1);
  // At least 1, so that the division by n below cannot meet zero.
  const int need = min_count > 1 ? min_count : 1;
  bool found = false;
  int64_t hi = 0, lo = 0;
  int hi_j = 0, hi_k = 0, lo_j = 0, lo_k = 0;
  for (int j = 0; j + bh <= H; ++j) {
    add_row(j + bh - 1, 1);
    int64_t s = 0;
    int32_t n = 0;
    for (int c = 0; c < bw - 1; ++c) s += col_sum.p[c], n += col_cnt.p[c];
    for (int k = 0; k + bw <= W; ++k) {
      s += col_sum.p[k + bw - 1];
      n += col_cnt.p[k + bw - 1];
      if (n >= need) {
        // The fraction is dropped towards zero: -7 over 2 points gives -3. Means that differ only
        // in the fraction therefore tie, and the strict comparisons keep the earlier box.
        const int64_t mean = s / n;
        if (!found || mean > hi) hi = mean, hi_j = j, hi_k = k;
        if (!found || mean < lo) lo = mean, lo_j = j, lo_k = k;
        found = true;
      }
      s -= col_sum.p[k];
      n -= col_cnt.p[k];
    }
    add_row(j, -1);
  }
  if (!found) return ERR_NOT_ENOUGH_DATA;
  if (highest) *highest = {int16_t(win.x + hi_k), int16_t(win.y + hi_j), int16_t(bw), int16_t(bh)};
  if (lowest) *lowest = {int16_t(win.x + lo_k), int16_t(win.y + lo_j), int16_t(bw), int16_t(bh)};
  return 0;
}
