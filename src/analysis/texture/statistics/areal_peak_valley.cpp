#include "analysis/texture/statistics/areal_peak_valley.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "analysis/texture/statistics/row_extremes.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_copy.h"
#include "core/numeric/sort.h"
#include "core/profile/line_slice.h"
#include "core/record_owner.h"
#include "core/record_alloc.h"
#include "core/region/flood_fill_invalid.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace {

// The window rule: a given window lies inside the map's; none means the map's own.
const windowInfo* window_of(const datamat* m, const windowInfo* w) {
  if (!w) return &m->window;
  return wn_inside(w, &m->window) ? w : nullptr;
}

// From this many points the lines' ten-point heights are taken in bands of lines on the shared
// workers, each band with a work profile of its own; the heights are then gathered in line
// order, so sums and lists are those of one thread.
constexpr int64_t kThreadedLinePoints = int64_t(1) << 18;

// The ten-point height of every line k = 0 .. n_lines - 1 into rz[k] (ok[k] = 1 where it has
// one), load(k, slice) putting line k's profile into a work slice of `points` places.
template <typename Load>
int rz_of_lines(int32_t n_lines, int32_t points, Load load, double* rz, uint8_t* ok) {
  std::atomic<int> failed{0};
  auto band = [&](int32_t first, int32_t end) {
    SliceOwner work;
    if (int err = work.alloc(points)) {
      failed = err;
      return;
    }
    for (int32_t k = first; k < end; ++k) {
      load(k, work.a);
      ok[k] = sm_rzi(&work.a, &rz[k]) == 0;
    }
  };
  if (int64_t(n_lines) * points < kThreadedLinePoints)
    band(0, n_lines);
  else
    u_parallel_bands(n_lines, 8, band);
  return failed.load();
}

// Ten-point heights of the window's rows (by_rows) or columns.
int rz_lines(const datamat* m, const windowInfo* w, flt_pnt2_ary* lines, double* out, bool by_rows) {
  *out = HUGE_VAL;
  const windowInfo* win = window_of(m, w);
  if (!win) return ERR_IMPROPER_WINDOW;
  const int32_t n_lines = by_rows ? win->height : win->width;
  const int32_t n_points = by_rows ? win->width : win->height;
  if (lines) {
    if (int err = dm_resize_flt_pnt2_ary(lines, n_lines, 1)) return err;
  }
  const int64_t stride = m->window.width;
  const int32_t* origin = m->matrix + (int64_t(win->y) - m->window.y) * stride + (win->x - m->window.x);
  std::vector<double> rz(size_t(std::max(n_lines, 0)));
  std::vector<uint8_t> ok(rz.size());
  auto load = [&](int32_t line, slice& a) {
    const int32_t* p = by_rows ? origin + line * stride : origin + line;
    const int64_t step = by_rows ? 1 : stride;
    for (int32_t i = 0; i < n_points; ++i) a.items[i] = {i, 1, p[i * step]};
    a.count = n_points;
  };
  if (int err = rz_of_lines(n_lines, n_points, load, rz.data(), ok.data())) return err;
  double sum = 0;
  int32_t good = 0;
  for (int32_t line = 0; line < n_lines; ++line) {
    if (!ok[size_t(line)]) continue;
    sum += rz[size_t(line)];
    if (lines) lines->items[good] = {float(good), float(rz[size_t(line)])};
    ++good;
  }
  if (lines)
    for (int32_t i = good; i < n_lines; ++i) lines->items[i] = {float(i), FLT_MAX};
  if (good) *out = sum / good;
  return 0;
}

// The ten-point height of the window's regions: the highest value, then the highest outside its
// region (the points about it above the mean, 4-connected, taken away), and so on; the same for
// the valleys. Each row's extremes are kept, and only the rows a region's removal touched are
// passed over again, so the extremes and their places are those of a pass over the whole window.
// The peaks on work[0] and the valleys on work[1] (each a private copy of the window, rows[side] its
// rows): the level and the drops of both in one banded pass, then each side's floods on a thread
// of its own for a large window (they share nothing), the same heights as one after the other.
int rz_points(const datamat* m, const windowInfo* win, datamat* work, int32_t** rows[2], int32_t n, double* out) {
  for (int side = 0; side < 2; ++side)
    if (int err = mt_copy_window(m, win, &work[side], &work[side].window)) return err;
  double mean = 0;
  if (mt_mean(&work[0], nullptr, &mean) != 0) return ERR_NOT_ENOUGH_DATA;
  const int32_t t = int32_t(mean);
  const int H = work[0].window.height, W = work[0].window.width;
  std::vector<analysis::RowExtremes> ex[2] = {std::vector<analysis::RowExtremes>(static_cast<size_t>(H)),
                                              std::vector<analysis::RowExtremes>(static_cast<size_t>(H))};
  for (int side = 0; side < 2; ++side) mt_get_data_rows(&work[side], nullptr, rows[side]);
  // Every value at or below (peaks) or at or above the level made missing, with the rows' extremes.
  auto drop = [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      int32_t* p = rows[0][r];
      int32_t* q = rows[1][r];
      for (int c = 0; c < W; ++c) {
        if (p[c] <= t) p[c] = kNoData;
        if (q[c] >= t) q[c] = kNoData;
      }
      ex[0][size_t(r)] = analysis::row_extremes(p, W);
      ex[1][size_t(r)] = analysis::row_extremes(q, W);
    }
  };
  const bool spread = int64_t(W) * H >= kThreadedLinePoints;
  if (spread)
    u_parallel_bands(H, 16, drop);
  else
    drop(0, H);
  int32_t found[2][5] = {};  // peaks, then valleys
  int err[2] = {0, 0};
  auto floods = [&](int32_t first, int32_t end) {
    for (int32_t side = first; side < end; ++side) {
      const bool peaks = side == 0;
      int32_t** const rs = rows[side];
      analysis::RowExtremes* const x = ex[side].data();
      for (int32_t k = 0; k < n; ++k) {
        analysis::Extremes e;
        if (analysis::extremes_of(rs, x, H, &e) != 0) {
          err[side] = ERR_NOT_ENOUGH_DATA;
          break;
        }
        found[side][k] = peaks ? e.peak : e.valley;
        const int col = peaks ? e.peak_c : e.valley_c, row = peaks ? e.peak_r : e.valley_r;
        int top = row, bottom = row;
        if ((err[side] = u_flood_fill_invalid(rs, H, W, col, row, &top, &bottom))) break;
        analysis::rows_extremes(rs + top, W, bottom - top + 1, x + top);
      }
    }
  };
  if (spread)
    u_parallel_bands(2, 1, floods);
  else
    floods(0, 2);
  if (err[0] || err[1]) return err[0] ? err[0] : err[1];
  *out = rz_of_extremes(found[0], found[1], n);
  return 0;
}

}  // namespace

int mt_rz_rows_pts(const datamat* m, const windowInfo* w, flt_pnt2_ary* lines, double* out) {
  return rz_lines(m, w, lines, out, true);
}

int mt_rz_rows(const datamat* m, const windowInfo* w, double* out) { return rz_lines(m, w, nullptr, out, true); }

int mt_rz_cols_pts(const datamat* m, const windowInfo* w, flt_pnt2_ary* lines, double* out) {
  return rz_lines(m, w, lines, out, false);
}

int mt_rz_cols(const datamat* m, const windowInfo* w, double* out) { return rz_lines(m, w, nullptr, out, false); }

int mt_rz_radial(const datamat* m, const windowInfo* w, double* out) {
  *out = 0;
  const windowInfo* win = window_of(m, w);
  if (!win) return ERR_IMPROPER_WINDOW;
  const int32_t n = int32_t(win->width) + win->height;
  flt_pnt2_ary heights;
  dm_init_flt_pnt2_ary(&heights);
  heights.count = n;
  if (int err = dm_alloc_flt_pnt2_ary(&heights)) return err;
  for (int32_t i = 0; i < n; ++i) heights.items[i] = {float(i), FLT_MAX};
  const int x0 = win->x, y0 = win->y, x1 = wn_right(*win), y1 = wn_bottom(*win);
  // Top edge to bottom edge (the first and last lines are the diagonals), then left to right.
  const int32_t down = x1 - x0 + 1, across = std::max(y1 - y0 - 1, 0);
  auto load = [&](int32_t k, slice& a) {
    a.capacity = n;
    int first = 0, last = 0;
    if (k < down) {
      const int c = x0 + k;
      mt_line_slice(m, c, y0, x1 - (c - x0), y1, &a, &first, &last);
    } else {
      const int r = y0 + 1 + (k - down);
      mt_line_slice(m, x0, r, x1, y1 - (r - y0), &a, &first, &last);
    }
  };
  std::vector<double> rz(size_t(down + across));
  std::vector<uint8_t> ok(rz.size());
  if (int err = rz_of_lines(down + across, n, load, rz.data(), ok.data())) {
    dm_free_flt_pnt2_ary(&heights);
    return err;
  }
  int32_t good = 0;
  for (size_t k = 0; k < rz.size(); ++k)
    if (ok[k]) {
      heights.items[good] = {float(good), float(rz[k])};
      ++good;
    }
  int err = 0;
  if (!good) {
    *out = HUGE_VAL;
    err = ERR_NOT_ENOUGH_DATA;
  } else {
    err = sm_trimmed_mean(&heights, 0.5, 0, out);
  }
  dm_free_flt_pnt2_ary(&heights);
  return err;
}

int sm_trimmed_mean(const flt_pnt2_ary* p, double low, double high, double* out) {
  *out = 0;
  const int32_t count = p->count > 0 ? p->count : 0;
  auto* v = static_cast<float*>(dm_alloc(sizeof(float) * size_t(count > 0 ? count : 1)));
  if (!v) return ERR_NO_MEM;
  int32_t k = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float y = p->items[i].y;
    if (y != FLT_MAX && y != 0) v[k++] = y;
  }
  u_sort_float(v, k);
  double a = std::trunc(k * low), b = std::trunc((1 - high) * k);
  if (!(a >= 0)) a = 0;
  if (!(b <= k)) b = k;
  if (b > a) {
    double sum = 0;
    for (int32_t i = int32_t(a); i < int32_t(b); ++i) sum += v[i];
    *out = sum / (b - a);
  }
  dm_free(v);
  return 0;
}

int mt_rz_points(const datamat* m, const windowInfo* w, double* out, int32_t n) {
  if (n != 5 && n != 3) return ERR_INVALID_PARAM;
  *out = 0;
  const windowInfo* win = window_of(m, w);
  if (!win) return ERR_IMPROPER_WINDOW;
  DataOwner work[2];
  int32_t** rows[2] = {nullptr, nullptr};
  int err = 0;
  for (int side = 0; side < 2 && !err; ++side) {
    err = work[side].alloc(windowInfo{0, 0, win->width, win->height});
    rows[side] = err ? nullptr : static_cast<int32_t**>(dm_alloc(sizeof(int32_t*) * size_t(win->height)));
    if (!err && !rows[side]) err = ERR_NO_MEM;
  }
  if (!err) {
    datamat maps[2] = {work[0].m, work[1].m};
    err = rz_points(m, win, maps, rows, n, out);
  }
  for (int32_t** r : rows)
    if (r) dm_free(r);
  return err;
}

int mt_rzi(const datamat* m, const windowInfo* w, double* out) { return mt_rz_points(m, w, out, 5); }
int mt_r3zi(const datamat* m, const windowInfo* w, double* out) { return mt_rz_points(m, w, out, 3); }

int mt_rzd(const datamat* m, const windowInfo* w, double* out) {
  *out = 0;
  if (!window_of(m, w)) return ERR_IMPROPER_WINDOW;
  const windowInfo& own = m->window;
  const int ch = own.height / 3, cw = own.width / 3;
  double sum = 0;
  for (int kr = 0; kr < 3; ++kr)
    for (int kc = 0; kc < 3; ++kc) {
      const windowInfo cell{int16_t(own.x + cw * kc), int16_t(own.y + ch * kr),
                            int16_t(kc == 2 ? cw + own.width % 3 : cw), int16_t(kr == 2 ? ch + own.height % 3 : ch)};
      peakvalInfo pv;
      if (int err = pv_peakval(m, &cell, &pv)) return err;
      sum += pv.pv;
    }
  *out = sum / 9;
  return 0;
}

int pv_iso_cells(const datamat* m, const windowInfo* w, int32_t k, double* mean_peak, double* mean_valley,
                 double* mean_pv, double* mean_pv2, double* max_pv, double* mean_r3z, double* max_pv2) {
  double* outs[] = {mean_peak, mean_valley, mean_pv, mean_pv2, max_pv, mean_r3z, max_pv2};
  for (double* o : outs)
    if (o) *o = HUGE_VAL;
  if (!window_of(m, w)) return ERR_IMPROPER_WINDOW;
  if (k <= 0) return 0;
  const windowInfo& own = m->window;
  const int32_t W = own.width, H = own.height;
  // Past the map's width (height) the cells are empty and have no parameters.
  const int32_t kc_end = k < W ? k : W, kr_end = k < H ? k : H;
  double peaks = 0, valleys = 0, pvs = 0, r3z = 0;
  int32_t good = 0, good_r3z = 0, largest = 0;
  int32_t y = own.y;
  for (int32_t kr = 0; kr < kr_end; ++kr) {
    const int32_t ch = H / k + (kr < H % k ? 1 : 0);
    int32_t x = own.x;
    for (int32_t kc = 0; kc < kc_end; ++kc) {
      const int32_t cw = W / k + (kc < W % k ? 1 : 0);
      const windowInfo cell{int16_t(x), int16_t(y), int16_t(cw), int16_t(ch)};
      x += cw;
      peakvalInfo pv;
      if (pv_peakval(m, &cell, &pv) == 0) {
        peaks += pv.peak;
        valleys += pv.valley;
        pvs += pv.pv;
        if (!good || pv.pv > largest) largest = pv.pv;
        ++good;
      }
      double r3 = 0;
      if (mt_r3zi(m, &cell, &r3) == 0) {
        r3z += r3;
        ++good_r3z;
      }
    }
    y += ch;
  }
  if (good) {
    if (mean_peak) *mean_peak = peaks / good;
    if (mean_valley) *mean_valley = std::fabs(valleys / good);
    if (mean_pv) *mean_pv = pvs / good;
    if (mean_pv2) *mean_pv2 = pvs / good;
    if (max_pv) *max_pv = largest;
    if (max_pv2) *max_pv2 = largest;
  }
  if (good_r3z && mean_r3z) *mean_r3z = r3z / good_r3z;
  return 0;
}
