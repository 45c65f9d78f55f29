#include "core/map/data_extent.h"

#include <algorithm>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_loops.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

using mt_loops::Rows;
using mt_loops::rows_of;
using mt_loops::Scratch;


// One pass, rows top to bottom: a per-column flag, a per-row count.
template <typename T, typename Holds>
int extent(Rows<T> rows, const windowInfo& w, Holds holds, dataExtent* out) {
  const int32_t W = w.width, H = w.height;
  if (H <= 0 || W <= 0) return ERR_ALL_BAD_DATA;
  Scratch<uint8_t> flags(W);
  if (!flags.p) return ERR_NO_MEM;
  std::fill_n(flags.p, W, uint8_t(0));
  int32_t top = -1, bottom = -1, n_rows = 0, n_points = 0;
  for (int32_t r = 0; r < H; ++r) {
    const T* p = rows.row(r);
    int32_t count = 0;
    for (int32_t c = 0; c < W; ++c) {
      uint8_t h = holds(p[c]);
      flags.p[c] |= h;
      count += h;
    }
    if (count) {
      if (top < 0) top = r;
      bottom = r;
      ++n_rows;
      n_points += count;
    }
  }
  if (!n_points) return ERR_ALL_BAD_DATA;
  int32_t left = 0, right = W - 1;
  while (!flags.p[left]) ++left;
  while (!flags.p[right]) --right;
  out->x = int16_t(w.x + left);
  out->y = int16_t(w.y + top);
  out->width = int16_t(right - left + 1);
  out->height = int16_t(bottom - top + 1);
  out->n_columns = int16_t(std::count(flags.p, flags.p + W, 1));
  out->n_rows = int16_t(n_rows);
  out->n_points = n_points;
  return 0;
}

// By value: std::min's references can leave the compiler a load through a chosen address, which
// keeps it from vectorising the loop.
inline int32_t min_of(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t max_of(int32_t a, int32_t b) { return a > b ? a : b; }

// Running smallest, largest and total of the span lengths of rows or columns holding data.
struct SpanStats {
  int32_t n = 0, lo = 32767, hi = 0;
  int64_t sum = 0;
  void add(int32_t len) {
    if (len < 1) return;
    ++n;
    lo = std::min(lo, len);
    hi = std::max(hi, len);
    sum += len;
  }
};

// Size statistics in one pass over the rows. Each row yields its first and last column holding
// data, its point count and column sum; each column keeps its first and last row. For maps the
// same pass sums the values and value x column, from which the weighted centroid follows exactly:
// with weights v - m + 1, sum(w) = sum(v) - (m - 1) n and sum(w c) = sum(v c) - (m - 1) sum(c).
template <bool Weighted, typename T, typename Holds>
int size_stats(Rows<T> rows, const windowInfo& w, Holds holds, sizeInfo* out) {
  const int32_t W = w.width, H = w.height;
  if (H <= 0 || W <= 0) return ERR_ALL_BAD_DATA;
  Scratch<int32_t> col_first(W), col_last(W);
  if (!col_first.p || !col_last.p) return ERR_NO_MEM;
  std::fill_n(col_first.p, W, INT32_MAX);
  std::fill_n(col_last.p, W, -1);

  SpanStats row_spans;
  int64_t n = 0;
  __int128 sum_c = 0, sum_r = 0;               // 0-based column and row numbers
  __int128 sum_v = 0, sum_vc = 0, sum_vr = 0;  // maps only
  int32_t min_v = kNoDataMin;
  for (int32_t r = 0; r < H; ++r) {
    const T* p = rows.row(r);
    // Column sums of one row stay below 2^29, so 32 bits hold them.
    int32_t first = W, last = -1, count = 0, row_c = 0;
    for (int32_t c = 0; c < W; ++c) {
      const int32_t h = holds(p[c]) ? 1 : 0;
      // Blends by mask: written as selects, the compiler turns them back into conditional stores.
      const int32_t m = -h;
      first = min_of(first, (c & m) | (W & ~m));
      last = max_of(last, (c & m) | ~m);
      count += h;
      row_c += c & m;
      col_first.p[c] = min_of(col_first.p[c], (r & m) | (INT32_MAX & ~m));
      col_last.p[c] = (r & m) | (col_last.p[c] & ~m);
    }
    int32_t row_min = kNoDataMin;
    int64_t row_v = 0, row_vc = 0;
    if (!count) continue;
    if constexpr (Weighted) {
      for (int32_t c = 0; c < W; ++c) {
        const bool h = holds(p[c]);
        const int32_t v = h ? int32_t(p[c]) : 0;
        row_min = min_of(row_min, h ? v : kNoDataMin);
        row_v += v;
        row_vc += int64_t(v) * c;
      }
    }
    row_spans.add(last - first + 1);
    n += count;
    sum_c += row_c;
    sum_r += int64_t(count) * r;
    if constexpr (Weighted) {
      min_v = std::min(min_v, row_min);
      sum_v += row_v;
      sum_vc += row_vc;
      sum_vr += __int128(row_v) * r;
    }
  }
  if (!row_spans.n) return ERR_ALL_BAD_DATA;

  SpanStats col_spans;
  for (int32_t c = 0; c < W; ++c)
    if (col_last.p[c] >= 0) col_spans.add(col_last.p[c] - col_first.p[c] + 1);

  out->avg_width = double(row_spans.sum) / row_spans.n;
  out->min_width = row_spans.lo;
  out->max_width = row_spans.hi;
  out->avg_height = double(col_spans.sum) / col_spans.n;
  out->min_height = col_spans.lo;
  out->max_height = col_spans.hi;
  // Column and row numbers count from 1 within the window.
  const __int128 sum_c1 = sum_c + n, sum_r1 = sum_r + n;
  out->centroid_x = double(sum_c1) / double(n) + w.x - 1;
  out->centroid_y = double(sum_r1) / double(n) + w.y - 1;
  if constexpr (Weighted) {
    const __int128 shift = __int128(min_v) - 1;
    const __int128 sum_w = sum_v - shift * n;
    const __int128 sum_wc = (sum_vc + sum_v) - shift * sum_c1;
    const __int128 sum_wr = (sum_vr + sum_v) - shift * sum_r1;
    out->weighted_centroid_x = double(sum_wc) / double(sum_w) + w.x - 1;
    out->weighted_centroid_y = double(sum_wr) / double(sum_w) + w.y - 1;
  }
  return 0;
}

// Common checks: a record with storage and a window inside it (null allowed only where optional).
template <typename Rec>
const windowInfo* checked(const Rec* m, const windowInfo* w, bool optional, int* err) {
  *err = 0;
  if (!m || !m->matrix || (!w && !optional)) {
    *err = ERR_BAD_PARAM;
    return nullptr;
  }
  if (!w) w = &m->window;
  if (!wn_inside(w, &m->window)) {
    *err = ERR_IMPROPER_WINDOW;
    return nullptr;
  }
  return w;
}

auto valid_value = [](int32_t v) { return uint8_t(v < kNoDataMin); };
auto inside_pixel(uint8_t bits) {
  return [bits](uint8_t v) { return uint8_t((v & bits) != 0); };
}

}  // namespace

int mt_data_extent(const datamat* m, const windowInfo* w, dataExtent* out) {
  if (!out) return ERR_BAD_PARAM;
  *out = {};
  int err;
  if (!(w = checked(m, w, false, &err))) return err;
  return extent(rows_of(m, w), *w, valid_value, out);
}

int mt_mask_extent(const mask* m, const windowInfo* w, dataExtent* out) {
  if (!out) return ERR_BAD_PARAM;
  *out = {};
  int err;
  if (!(w = checked(m, w, false, &err))) return err;
  return extent(rows_of(m, w), *w, inside_pixel(m->bits), out);
}

int mt_size_info(const datamat* m, const windowInfo* w, sizeInfo* out) {
  if (!out) return ERR_BAD_PARAM;
  *out = {};
  int err;
  if (!(w = checked(m, w, true, &err))) return err;
  return size_stats<true>(rows_of(m, w), *w, valid_value, out);
}

int mt_mask_size_info(const mask* m, const windowInfo* w, sizeInfo* out) {
  if (!out) return ERR_BAD_PARAM;
  *out = {};
  int err;
  if (!(w = checked(m, w, true, &err))) return err;
  return size_stats<false>(rows_of(m, w), *w, inside_pixel(m->bits), out);
}

int mt_region_size_info(const shortmat* m, const windowInfo* w, int id, sizeInfo* out) {
  if (!out) return ERR_BAD_PARAM;
  *out = {};
  int err;
  if (!(w = checked(m, w, true, &err))) return err;
  return size_stats<false>(rows_of(m, w), *w, [id](int16_t v) { return uint8_t(v == id); }, out);
}

int mt_max_valid_radius2(const datamat* m, const windowInfo* w, int32_t* radius2) {
  if (radius2) *radius2 = 0;
  if (!m || !radius2) return ERR_BAD_PARAM;
  if (w && !wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  const windowInfo win = w ? *w : m->window;
  int16_t cx16 = 0, cy16 = 0;
  wn_center(&win, &cx16, &cy16);
  // 64-bit squares: a window of 32767 columns squared overflows 32 bits well before the result.
  const int64_t cx = cx16 - win.x, cy = cy16 - win.y, half = win.width / 2;
  const Rows<int32_t> rows = rows_of(m, &win);
  int64_t best = 0;
  for (int32_t i = 0; i < win.height; ++i) {
    const int64_t dy = i - cy;
    if (best >= half * half + dy * dy) continue;
    const int32_t* p = rows.row(i);
    for (int32_t j = 0; j < win.width; ++j) {
      const int64_t dx = j - cx, d = dx * dx + dy * dy;
      if (p[j] < kNoDataMin && d > best) best = d;
    }
  }
  *radius2 = int32_t(std::min<int64_t>(best, INT32_MAX));
  return best == 0 ? ERR_ALL_BAD_DATA : 0;
}
