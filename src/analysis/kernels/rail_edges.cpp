/*
 * Finds the edge, taper and wall lines of a map as one row per column, fits straight lines through
 * such rows, and clears cells along them. The two full searches, rw_find_taper_line and
 * rw_find_wall_row, do their filtering on a scratch copy of the window and change the caller's map
 * only at the end, through rw_invalidate_band. The first takes a row from each column and drops
 * outliers in repeated line fits; the second averages along slanted lines into one profile and
 * takes its lowest point. In the sampled row arrays kNoData stands for a column without a row.
 */
#include "analysis/kernels/rail_edges.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/kernels/least_squares.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/fit/savitzky_golay.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {


// Row and column access without a bounds check. The reference is writable even when the view was
// made from a const map.
struct Cells {
  int32_t* v;
  int32_t stride;
  int32_t& at(int32_t r, int32_t c) const { return v[int64_t(r) * stride + c]; }
};

Cells cells(const datamat* m) { return {m->matrix, m->window.width}; }

// The cells of a window inside a map.
Cells cells(const datamat* m, const windowInfo& w) {
  // The stride stays the map's width, because a window's rows do not follow one another in memory.
  return {m->matrix + int64_t(w.y - m->window.y) * m->window.width + (w.x - m->window.x), m->window.width};
}

}  // namespace

// The line passes through the mean column of the chosen data row: in mode 0 with r0 = 10, slope
// 0.5, c0 = 100 and margin 1, column 104 gets 10 - 2 + 0 = 8. Results are not held inside the map,
// so callers must test them before indexing.
int rw_edge_rows(const datamat* m, int32_t* rows, int32_t margin, double slope, int mode) {
  if (margin < 0) return ERR_INVALID_PARAM;
  windowInfo d;
  int err = mt_find_data_window(m, nullptr, &d);
  if (err) return err;
  const Cells c = cells(m);
  const int32_t r0 = (mode == 0 ? d.y : wn_bottom(d)) - m->window.y;
  double sum = 0;
  int32_t n = 0;
  for (int32_t k = 0; k < m->window.width; ++k)
    if (dm_valid(c.at(r0, k))) sum += k, ++n;
  if (!n) return ERR_ALL_BAD_DATA;
  const double c0 = sum / n;
  for (int32_t k = 0; k < m->window.width; ++k)
    rows[k] = u_round_half_away<int32_t>(r0 - slope * (k - c0) + (mode == 0 ? margin - 1 : 1 - margin));
  return 0;
}

// The column range is cut to the map first, and an empty range counts as no data. Both outputs
// stay untouched on failure.
int rw_end_section_edge(const datamat* m, int32_t first, int32_t end, double* mean_col, int32_t* row,
                        uint8_t from_bottom) {
  const int32_t h = m->window.height;
  if (h <= 0) return ERR_ALL_BAD_DATA;
  const Cells c = cells(m);
  first = std::max(first, 0);
  end = std::min<int32_t>(end, m->window.width);
  for (int32_t k = 0; k < h; ++k) {
    const int32_t r = from_bottom ? h - 1 - k : k;
    double sum = 0;
    int32_t n = 0;
    for (int32_t col = first; col < end; ++col)
      if (dm_valid(c.at(r, col))) sum += col, ++n;
    if (n) {
      *row = r;
      *mean_col = sum / n;
      return 0;
    }
  }
  return ERR_ALL_BAD_DATA;
}

// The map itself is shrunk, so edge_rows counts from the new first row and needs one entry for
// each remaining column.
int rw_find_edge_line(datamat* m, int32_t* edge_rows, double fraction, double largest, uint8_t from_bottom,
                      double* slope) {
  int err = mt_shrink_to_data(m);
  if (err) return err;
  const int32_t W = m->window.width, H = m->window.height, d = W - 1;
  double g, f;
  int32_t h, e;
  // The end column is exclusive: with W = 101 and a fraction of 0.2 the sections are columns 0 to
  // 19 and 80 to 99.
  err = rw_end_section_edge(m, 0, int32_t(d * fraction), &g, &h, from_bottom);
  if (!err) err = rw_end_section_edge(m, int32_t((1 - fraction) * d), d, &f, &e, from_bottom);
  if (err) return err;
  // Equal mean columns would divide by zero, so the reference line is level in that case.
  const double l = f != g ? (e - h) / (f - g) : 0.0;
  const Cells c = cells(m);
  std::vector<int32_t> found(size_t(W), kNoData);
  for (int32_t i = 0; i < W; ++i) {
    const double ref = e - l * f + l * i;
    for (int32_t k = 0; k < H; ++k) {
      const int32_t r = from_bottom ? H - 1 - k : k;
      if (!dm_valid(c.at(r, i))) continue;
      // Only the column's first valid row is judged. If it lies too far from the reference line
      // the column keeps kNoData, and no deeper row takes its place.
      if (std::fabs(r - ref) < largest) found[size_t(i)] = r;
      break;
    }
  }
  double intercept, sigma;
  int32_t n;
  err = u_fit_line_sigma(found.data(), edge_rows, W, slope, &intercept, &sigma, &n);
  if (err) return err;
  // Negative rows are raised to 0 only when the scatter is 2 or more; a tighter fit hands them
  // back as they are.
  if (sigma >= 2)
    for (int32_t i = 0; i < W; ++i) edge_rows[i] = std::max(edge_rows[i], 0);
  return 0;
}

int rw_trim_beyond_edge(datamat* m, double slope, int32_t* edge_rows, int32_t margin) {
  if (margin < 0) return ERR_RW_INVALID_TAPER_LOC;
  int err = rw_edge_rows(m, edge_rows, 0, slope, 0);
  if (err) return err;
  // The margin is measured at right angles to the line, so down a column it grows by sqrt(1 +
  // slope^2): margin 10 and slope 0.75 give 12.5, rounded to 13. The added 1 cancels the -1 that
  // rw_edge_rows yields for a margin of 0.
  const int32_t extra = u_round_half_away<int32_t>(margin * std::sqrt(1 + slope * slope)) + 1;
  const Cells c = cells(m);
  for (int32_t k = 0; k < m->window.width; ++k) {
    edge_rows[k] += extra;
    if (edge_rows[k] >= 0 && edge_rows[k] < m->window.height) c.at(edge_rows[k], k) = kNoData;
  }
  return 0;
}

// One pass of an iterative fit: either the scatter is below the limit and done is set, or the far
// rows are cleared in place for the next call. The line and slope returned come from the fit made
// before that clearing.
int rw_reject_far_rows(int32_t* rows, int32_t* line, int32_t count, double limit, double* slope, uint8_t* done) {
  *done = 0;
  double intercept, sigma;
  int32_t n;
  int err = u_fit_line_sigma(rows, line, count, slope, &intercept, &sigma, &n);
  if (err) return err;
  if (sigma < limit) {
    *done = 1;
    return 0;
  }
  // A scatter of 2.6 gives 3, so a row 3 away from the line stays and one 4 away goes.
  const int32_t far = u_round_half_away<int32_t>(sigma);
  for (int32_t i = 0; i < count; ++i) {
    line[i] = std::max(line[i], 0);
    if (dm_valid(rows[i]) && std::abs(int64_t(rows[i]) - line[i]) > far) rows[i] = kNoData;
  }
  return 0;
}

// Gaps are closed by copying the nearer valid neighbour, without interpolation. Runs that touch
// the window's top or bottom have a neighbour on one side only and stay open.
int mt_fill_col_gaps(datamat* m, const windowInfo* window, int32_t gap) {
  const windowInfo& w = window ? *window : m->window;
  if (!wn_inside(&w, &m->window)) return ERR_IMPROPER_WINDOW;
  const Cells c = cells(m, w);
  for (int32_t col = 0; col < w.width; ++col) {
    int32_t above = -1;
    for (int32_t r = 0; r < w.height; ++r) {
      if (!dm_valid(c.at(r, col))) continue;
      if (above >= 0 && r - above - 1 > 0 && r - above - 1 <= gap + 1) {
        // For valid rows 3 and 8, rows 4 and 5 copy row 3 and rows 6 and 7 copy row 8; the middle
        // of an odd run follows the upper value.
        const int32_t s = above + 1, t = r - 1, half = s + (t - s) / 2;
        for (int32_t k = s; k <= t; ++k) c.at(k, col) = k <= half ? c.at(above, col) : c.at(r, col);
      }
      above = r;
    }
  }
  return 0;
}

// Only negative values compete, the first row wins a tie, and a column without a negative value
// gets kNoData.
void mt_col_min_rows(const datamat* m, int32_t* rows, double fraction, uint8_t part) {
  const int32_t H = m->window.height;
  const Cells c = cells(m);
  // With H = 90 and a fraction of 0.25, part 1 searches rows 23 to 89 and any other part rows 0 to
  // 68.
  const int32_t lo = part == 1 ? u_round_half_away<int32_t>(fraction * H) : 0;
  const int32_t hi = part == 1 ? H - 1 : std::min(u_round_half_away<int32_t>((1 - fraction) * H), H - 1);
  for (int32_t col = 0; col < m->window.width; ++col) {
    int32_t best = kNoData, row = kNoData;
    for (int32_t r = std::max(lo, 0); r <= hi; ++r) {
      const int32_t v = c.at(r, col);
      if (v < 0 && (row == kNoData || v < best)) best = v, row = r;
    }
    rows[col] = row;
  }
}

// line holds window rows by window column, while limits needs one entry per map row, compared with
// the window column. Modes other than 0 and 1 do not read limits.
void rw_invalidate_band(datamat* m, const windowInfo* window, int mode, const int32_t* limits, const int32_t* line,
                        int band_width) {
  const windowInfo& w = window ? *window : m->window;
  const int32_t H = m->window.height, W = m->window.width;
  const Cells c = cells(m);
  // Widths up to 2 clear one row, 3 and 4 clear three, and 5 or more clear five.
  const int reach = band_width >= 5 ? 2 : band_width > 2 ? 1 : 0;
  for (int32_t j = 0; j < w.width; ++j) {
    if (!dm_valid(line[j])) continue;
    const int32_t col = w.x - m->window.x + j, r = w.y + line[j] - m->window.y;
    // The limits are looked up at the line row; a row outside the map has no limit to read.
    const bool limited = mode == 0 || mode == 1;
    if (limited && (r < 0 || r >= H)) continue;
    // Mode 0 ends the whole walk at the first column past its limit; mode 1 merely skips columns
    // until the limit is reached.
    if (mode == 0 && j > limits[r]) break;
    if (mode == 1 && j < limits[r]) continue;
    if (col < 0 || col >= W) continue;
    for (int32_t k = r - reach; k <= r + reach; ++k)
      if (k >= 0 && k < H) c.at(k, col) = kNoData;
  }
}

namespace {

// Means along lines of a map with each crossing line shifted: point i of the profile gathers the
// valid values at (i + shift[j], j) of every crossing line j (rows for the row means, columns for
// the column means, through `value_at`). A point is kept when its count is positive and at least
// round(largest count x fraction). Answers the largest count.
template <typename ValueAt>
int32_t shifted_means(int32_t points, int32_t lines, const int32_t* shifts, double fraction, bool mean,
                      ValueAt value_at, flt_pnt2_ary* profile) {
  std::vector<int32_t> n(static_cast<size_t>(points), 0);
  std::vector<double> sum(static_cast<size_t>(points), 0.0);
  for (int32_t i = 0; i < points; ++i)
    for (int32_t j = 0; j < lines; ++j) {
      const int32_t k = i + shifts[j];
      if (k < 0 || k >= points) continue;
      const int32_t v = value_at(k, j);
      if (dm_valid(v)) ++n[size_t(i)], sum[size_t(i)] += v;
    }
  const int32_t most = *std::max_element(n.begin(), n.end());
  // With a largest count of 10 and a fraction of 0.25 a point needs 3 values. The need can round
  // to 0, hence the separate test for a positive count before dividing.
  const int32_t need = u_round_half_away<int32_t>(most * fraction);
  for (int32_t i = 0; i < points; ++i) {
    const int32_t k = n[size_t(i)];
    const bool kept = k > 0 && k >= need;
    profile->items[i] = {float(i), kept ? float(mean ? sum[size_t(i)] / k : sum[size_t(i)]) : FLT_MAX};
  }
  return most;
}

}  // namespace

int mt_shifted_row_means(const datamat* m, const int32_t* shifts, double fraction, flt_pnt2_ary* profile) {
  const int32_t H = m->window.height, W = m->window.width;
  // shifted_means takes the largest of its counts, which does not exist for a map without rows.
  if (H <= 0) return ERR_ALL_BAD_DATA;
  int err = dm_resize_flt_pnt2_ary(profile, H, 0);
  if (err) return err;
  const Cells c = cells(m);
  const int32_t most = shifted_means(H, W, shifts, fraction, true, [&](int32_t r, int32_t j) { return c.at(r, j); },
                                     profile);
  return most > 0 ? 0 : ERR_ALL_BAD_DATA;
}

// Unlike the row means, a map without a valid value is no error here: every point is FLT_MAX and
// the result is 0.
int mt_shifted_col_means(const datamat* m, const int32_t* shifts, double fraction, flt_pnt2_ary* profile,
                         uint8_t mean) {
  const int32_t H = m->window.height, W = m->window.width;
  if (W <= 0) return 0;
  int err = dm_resize_flt_pnt2_ary(profile, W, 0);
  if (err) return err;
  // Row by row, so each value is read once in storage order; every column still sums its rows in
  // ascending order.
  std::vector<int32_t> n(static_cast<size_t>(W), 0);
  std::vector<double> sum(static_cast<size_t>(W), 0.0);
  const Cells c = cells(m);
  for (int32_t j = 0; j < H; ++j) {
    const int32_t s = shifts[j];
    const int32_t* row = &c.at(j, 0);
    // Both bounds keep i + s inside the row: with W = 10, a shift of 3 covers points 0 to 6 and a
    // shift of -3 points 3 to 9.
    for (int32_t i = std::max(0, -s); i < W && i + s < W; ++i) {
      const int32_t v = row[i + s];
      if (dm_valid(v)) ++n[size_t(i)], sum[size_t(i)] += v;
    }
  }
  const int32_t most = *std::max_element(n.begin(), n.end());
  const int32_t need = u_round_half_away<int32_t>(most * fraction);
  for (int32_t i = 0; i < W; ++i) {
    const int32_t k = n[size_t(i)];
    const bool kept = k > 0 && k >= need;
    profile->items[i] = {float(i), kept ? float(mean == 1 ? sum[size_t(i)] / k : sum[size_t(i)]) : FLT_MAX};
  }
  return 0;
}

int rw_skew_column_profile(const datamat* edges, const int32_t* row_shifts, double fraction, flt_pnt2_ary* profile,
                           int mode) {
  return mt_shifted_col_means(edges, row_shifts, fraction, profile, uint8_t(mode == 1));
}

// Samples are cleared in place, so the caller repeats the call with the same array until converged
// is set.
int rw_fit_edge_points(int32_t* samples, int32_t* line, int32_t count, double limit, double* slope,
                       uint8_t* converged) {
  const int err = rw_reject_far_rows(samples, line, count, limit, slope, converged);
  return err == ERR_NOT_ENOUGH_DATA ? ERR_RW_CANT_FIND_TAPER : err;
}

// The side serves directly as the band mode of rw_invalidate_band, with the middle columns as its
// limits.
int rw_find_taper_auto(datamat* m, const windowInfo* window, const int32_t* left, const int32_t* right,
                       const int32_t* middle, int32_t* taper_rows, int cut, int side, int filter_points) {
  return rw_find_wall_row(m, window, left, right, middle, taper_rows, cut, side, filter_points);
}

int rw_find_taper_line(datamat* m, const windowInfo* window, double fraction, double* slope, int32_t* line,
                       uint8_t part, int band_width, int filter_points) {
  const windowInfo& w = window ? *window : m->window;
  if (!wn_inside(&w, &m->window)) return ERR_IMPROPER_WINDOW;
  DataOwner part_map, curv;
  int err = alloc_on(&part_map, w);
  if (!err) err = alloc_on(&curv, w);
  if (err) return err;
  mt_fill(&part_map.m, kNoData);
  err = mt_copy_window(m, &w, &part_map.m, &w);
  // Gaps are filled in the copy alone; the caller's map keeps its holes.
  if (!err) err = mt_fill_col_gaps(&part_map.m, nullptr, 10);
  if (!err) err = mt_savgol_cols(&part_map.m, &curv.m, filter_points, 2);
  if (err) return err;
  std::vector<int32_t> rows(size_t(w.width));
  mt_col_min_rows(&curv.m, rows.data(), fraction, part);
  uint8_t done = 0;
  // If no pass converges, the line of the fourth fit is used as it stands.
  for (int pass = 0; pass < 4 && !done; ++pass) {
    err = rw_reject_far_rows(rows.data(), line, w.width, 2.0, slope, &done);
    if (err) return err;
  }
  // Mode 1 skips columns below the limit, so -1 for every map row lets the band run across the
  // full window.
  std::vector<int32_t> no_limits(size_t(m->window.height), -1);
  rw_invalidate_band(m, &w, 1, no_limits.data(), line, band_width);
  return 0;
}

int rw_find_wall_row(datamat* m, const windowInfo* window, const int32_t* left, const int32_t* right,
                     const int32_t* band_limits, int32_t* wall_rows, int band_width, int band_mode,
                     int filter_points) {
  const windowInfo& w = window ? *window : m->window;
  if (!wn_inside(&w, &m->window)) return ERR_IMPROPER_WINDOW;
  const int32_t H = w.height, W = w.width;
  DataOwner work;
  int err = alloc_on(&work, w);
  if (err) return err;
  mt_fill(&work.m, kNoData);
  err = mt_copy_window(m, &w, &work.m, &w);
  if (err) return err;
  const Cells c = cells(&work.m);
  // left and right are indexed by window row and are themselves excluded from the rail. This
  // clearing must precede the surface fit, which would otherwise take in cells beside the rail.
  for (int32_t k = 0; k < H; ++k) {
    for (int32_t col = 0; col <= std::min(W - 1, left[k]); ++col) c.at(k, col) = kNoData;
    for (int32_t col = std::max(right[k], 0); col < W; ++col) c.at(k, col) = kNoData;
  }
  err = u_fit_remove(&work.m, 4, nullptr);
  if (err) return err;
  float slope = 0;
  // The slant is taken up to the row where the last value first appears: left columns 10, 10, 11,
  // 11, 12, 12 give k = 4 and a slope of 2 / 4 = 0.5 columns per row.
  const int32_t l0 = left[0], ln = left[H - 1];
  if (l0 != ln) {
    int32_t k = H - 1;
    while (k > 0 && left[k - 1] == ln) --k;
    slope = k > 0 ? float(ln - l0) / float(k) : 0.0f;
  }
  std::vector<int32_t> shifts(static_cast<size_t>(W));
  // These shifts make each averaged line run at right angles to the left edge: with slope 0.5,
  // column 4 is read 2 rows higher than column 0.
  for (int32_t j = 0; j < W; ++j) shifts[size_t(j)] = u_round_half_away<int32_t>(double(-float(j) * slope));
  CurveOwner prof;
  err = mt_shifted_row_means(&work.m, shifts.data(), 0.5, &prof.a);
  if (err) return err;
  // A signed square root tames large values before filtering, so 9 becomes 3 and -16 becomes -4;
  // FLT_MAX marks an empty point and must pass unchanged.
  for (int32_t i = 0; i < prof.a.count; ++i) {
    float& y = prof.a.items[i].y;
    if (y != FLT_MAX) y = y >= 0 ? std::sqrt(y) : -std::sqrt(-y);
  }
  err = sm_savgol_filter(&prof.a, filter_points, 2);
  if (err) return err;
  int32_t g = -1;
  float best = FLT_MAX;
  for (int32_t i = 2 * H / 3; i < H && i < prof.a.count; ++i)
    if (prof.a.items[i].y != FLT_MAX && prof.a.items[i].y < best) best = prof.a.items[i].y, g = i;
  if (g < 0) return ERR_ALL_BAD_DATA;
  // The profile row belongs to column 0, so each column adds its own shift back. Rows may become
  // negative.
  for (int32_t j = 0; j < W; ++j) wall_rows[j] = g + shifts[size_t(j)];
  rw_invalidate_band(m, &w, band_mode, band_limits, wall_rows, band_width);
  return 0;
}
