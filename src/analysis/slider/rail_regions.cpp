/*
 * Finds the rail edges of a slider and writes a region code for each point. rw_rail_slider_regions
 * drives the steps: it copies the window, builds an edge map according to the type, measures the
 * skew and reduces the skew-corrected column profile to four bands. Tracking turns the bands into
 * edge lines, which together with the trailing and taper lines bound the twist areas, row zones
 * and rail bands. Codes are mostly combined as bits in one map, so the order of the marking steps
 * matters.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/kernels/least_squares.h"
#include "analysis/kernels/rail_edges.h"
#include "analysis/kernels/work_records.h"
#include "analysis/slider/rail_bands.h"
#include "analysis/slider/slider_regions.h"
#include "analysis/slider/twist_areas.h"
#include "analysis/kernels/work_map.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/histogram.h"
#include "core/errors.h"
#include "core/fit/mode_plane.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/numeric/numeric_util.h"
#include "core/window.h"

namespace {

using namespace slider_code;

// Must lie between 1 and kNoDataMin - 1 for the tracking to see it. As all marks are equal, the
// first one inside a band wins on each row.
constexpr int32_t kEdgeMark = 10;
// Also the size of the caller's band array. The scan runs from the left, so bands beyond this
// count are lost on the right.
constexpr int32_t kMaxEdgeBands = 10;
constexpr int32_t kMaxSide = 32767;


// r counts from the map's first row, not in window coordinates.
int32_t* rail_row_of(const datamat* m, int32_t r) { return m->matrix + int64_t(r) * m->window.width; }

bool odd_cut(int t) { return t == 1 || t == 3 || t == 5; }

// The first or last data column of each of `count` rows from `first`, relative to the window, and
// the fitted edge's slope in columns per row: up to four fits, each dropping the samples farther
// from its line than the samples' spread, until the spread is below 2 columns.
int edge_slope(const datamat* m, const windowInfo& w, int32_t first, int32_t count, bool from_left, double* slope) {
  std::vector<int32_t> samples(size_t(std::max(count, 1)), kNoData), line(samples.size());
  for (int32_t i = 0; i < count; ++i) {
    // The window may start inside the map, so both offsets are added. Rows without data keep
    // kNoData as their sample.
    const int32_t* row = rail_row_of(m, w.y - m->window.y + first + i) + (w.x - m->window.x);
    for (int32_t k = 0; k < w.width; ++k) {
      const int32_t c = from_left ? k : w.width - 1 - k;
      if (dm_valid(row[c])) {
        samples[size_t(i)] = c;
        break;
      }
    }
  }
  uint8_t converged = 0;
  for (int pass = 0; pass < 4 && !converged; ++pass)
    if (int err = rw_fit_edge_points(samples.data(), line.data(), count, 2.0, slope, &converged)) return err;
  return NO_ERROR;
}

// The data window's rail edges cut by a line: the point of each row on `line` and, for thicker
// cuts, its neighbours become no data.
void cut_along(datamat* m, const int32_t* line, int t) {
  // Cuts of 1, 3 and 5 blank that many columns per row, centred on the line.
  const int32_t reach = t >= 5 ? 2 : t >= 3 ? 1 : 0;
  for (int32_t r = 0; r < m->window.height; ++r)
    for (int32_t c = line[r] - reach; c <= line[r] + reach; ++c)
      if (c >= 0 && c < m->window.width) rail_row_of(m, r)[c] = kNoData;
}

// Edge bands of the profile: runs of columns above K / 8 (K the strongest column), continued by
// columns not below it, at most ten.
int32_t find_bands(const flt_pnt2_ary& p, edgeBand* bands, int32_t* first, int32_t* last) {
  const int32_t n = p.count;
  float most = -FLT_MAX;
  *first = -1, *last = -1;
  for (int32_t c = 0; c < n; ++c) {
    // FLT_MAX marks a column without a profile value. If no column has one, first and last stay
    // -1.
    if (p.items[c].y == FLT_MAX) continue;
    most = std::max(most, p.items[c].y);
    if (*first < 0) *first = c;
    *last = c;
  }
  const int32_t K = *first < 0 ? 0 : int32_t(most);
  const int32_t threshold = K / 8;
  auto has = [&](int32_t c) { return p.items[c].y != FLT_MAX; };
  int32_t count = 0;
  for (int32_t c = 0; c < n && count < kMaxEdgeBands; ++c) {
    // A band opens above the threshold but goes on at or above it. With K = 80 the threshold is
    // 10: values 10, 11, 10, 9 in columns 1 to 4 give the band 2 to 3.
    if (!has(c) || !(p.items[c].y > float(threshold))) continue;
    edgeBand b{c, c, int32_t(p.items[c].y)};
    while (b.last + 1 < n && has(b.last + 1) && !(p.items[b.last + 1].y < float(threshold))) {
      ++b.last;
      b.peak = std::max(b.peak, int32_t(p.items[b.last].y));
    }
    bands[count++] = b;
    c = b.last;
  }
  return count;
}

// The rows and columns a twist area spans on one rail, and its limits: a point (r, c) is inside
// when A[r] < c < B[r] and C[c] < r < D[c].
struct TwistArea {
  // A and B hold one entry per row, C and D one per column, so the limits can follow slanted
  // edges.
  std::vector<int32_t> A, B, C, D;
  int32_t r0 = 0, r1 = -1, c0 = 0, c1 = -1;
  TwistArea(int32_t h, int32_t w) : A(size_t(h)), B(size_t(h)), C(size_t(w)), D(size_t(w)) {}
  // Reads only the ends of each limit, which bounds the area as long as the limits run straight
  // across the window. The clamp keeps later indexing inside the vectors and needs h and w of at
  // least 1.
  void span(int32_t h, int32_t w) {
    r0 = std::clamp(std::min(C.front(), C.back()), 0, h - 1);
    r1 = std::clamp(std::max(D.front(), D.back()), 0, h - 1);
    c0 = std::clamp(std::min(A.front(), A.back()), 0, w - 1);
    c1 = std::clamp(std::max(B.front(), B.back()), 0, w - 1);
  }
  bool strictly_in(int32_t r, int32_t c) const {
    return A[size_t(r)] < c && c < B[size_t(r)] && C[size_t(c)] < r && r < D[size_t(c)];
  }
};

// A line point of a twist area's outline: the code gets 0x8000 and the work copy no data.
void outline_or(datamat* data, shortmat* regions, int32_t r, int32_t c) {
  // The work copy is written back to the caller's map at the end, so outline points lose their
  // data there too.
  rail_row_of(data, r)[c] = kNoData;
  code_at(regions, r, c) = int16_t(code_at(regions, r, c) | kOutline);
}

// The outline of a twist area: its row limits along the visited columns and its column limits
// along the visited rows, where they lie inside the window and on the area's border.
void rw_outline_twist_area(datamat* data, shortmat* regions, const TwistArea& t) {
  const int32_t h = data->window.height, w = data->window.width;
  // Each row or column is tested against the window before it is used as an index. The comparisons
  // include the limits, so corners are drawn.
  for (int32_t c = t.c0; c <= t.c1; ++c)
    for (const int32_t r : {t.C[size_t(c)], t.D[size_t(c)]})
      if (r >= 0 && r < h && t.A[size_t(r)] <= c && c <= t.B[size_t(r)]) outline_or(data, regions, r, c);
  for (int32_t r = t.r0; r <= t.r1; ++r)
    for (const int32_t c : {t.A[size_t(r)], t.B[size_t(r)]})
      if (c >= 0 && c < w && t.C[size_t(c)] <= r && r <= t.D[size_t(c)]) outline_or(data, regions, r, c);
}

// The rail's width at the middle row, which sizes its twist areas.
int32_t rail_width(const datamat* data, const int32_t* a, const int32_t* b) {
  const int32_t h = data->window.height;
  return b[h / 2] - a[h / 2];
}

// A box or thirds area: the points strictly inside its limits get the code; with show its outline
// is drawn.
void write_twist_area(datamat* data, shortmat* regions, TwistArea& t, int16_t code, int show) {
  // span has to come first, because it sets the rows and columns that the fill and the outline
  // visit.
  t.span(data->window.height, data->window.width);
  for (int32_t r = t.r0; r <= t.r1; ++r)
    for (int32_t c = t.c0; c <= t.c1; ++c)
      if (t.strictly_in(r, c)) code_at(regions, r, c) = int16_t(code_at(regions, r, c) | code);
  if (show == 1) rw_outline_twist_area(data, regions, t);
}

// The box inset by `inset` of the rail width from the rail's edges and from the trailing cut
// (side 0) or the taper (side 1).
int rw_twist_boxes(datamat* data, shortmat* regions, const int32_t* T, const int32_t* taper, const int32_t* a,
                   const int32_t* b, double inset, int16_t code, int side, int show) {
  const int32_t h = data->window.height, w = data->window.width;
  // A width of 100 and an inset of 0.1 give i = 10 and a side e of 80. A trailing cut at row 20
  // then sets the limits 30 and 110, a taper at row 500 the limits 410 and 490.
  const int32_t d = rail_width(data, a, b), i = int32_t(d * inset + 0.5), e = d - 2 * i;
  TwistArea t(h, w);
  for (int32_t r = 0; r < h; ++r) t.A[size_t(r)] = a[r] + i, t.B[size_t(r)] = b[r] - i;
  for (int32_t c = 0; c < w; ++c) {
    if (side == 0) {
      t.C[size_t(c)] = T[c] + i, t.D[size_t(c)] = T[c] + d - i;
    } else {
      t.D[size_t(c)] = taper[c] - i, t.C[size_t(c)] = t.D[size_t(c)] - e;
    }
  }
  write_twist_area(data, regions, t, code, show);
  return NO_ERROR;
}

// The first (side 0) or the last (side 1) third of the rows between the trailing cut and the
// taper, across the whole rail.
void rw_twist_thirds(datamat* data, shortmat* regions, const int32_t* T, const int32_t* taper, const int32_t* a,
                     const int32_t* b, int16_t code, int side, int show) {
  const int32_t h = data->window.height, w = data->window.width;
  TwistArea t(h, w);
  for (int32_t r = 0; r < h; ++r) t.A[size_t(r)] = a[r], t.B[size_t(r)] = b[r];
  // T = 10 and a taper at 310 end the first third at row 110 and start the last one at 210. The
  // strict test leaves out the limit rows themselves.
  for (int32_t c = 0; c < w; ++c) {
    if (side == 0) {
      t.C[size_t(c)] = T[c], t.D[size_t(c)] = (taper[c] + 2 * T[c] + 2) / 3;
    } else {
      t.D[size_t(c)] = taper[c], t.C[size_t(c)] = (T[c] + 2 * taper[c] + 2) / 3;
    }
  }
  write_twist_area(data, regions, t, code, show);
}

// A circle in the square of the rail's width at the trailing cut (side 0) or the taper (side 1):
// its diameter the inset box's side, its centre the mean point inside the square.
int rw_twist_circles(datamat* data, shortmat* regions, const int32_t* T, const int32_t* taper, const int32_t* a,
                     const int32_t* b, double inset, int16_t code, int side, int show) {
  const int32_t h = data->window.height, w = data->window.width;
  const int32_t d = rail_width(data, a, b);
  TwistArea t(h, w);
  for (int32_t r = 0; r < h; ++r) t.A[size_t(r)] = a[r], t.B[size_t(r)] = b[r];
  for (int32_t c = 0; c < w; ++c) {
    if (side == 0) {
      t.C[size_t(c)] = T[c], t.D[size_t(c)] = T[c] + d;
    } else {
      t.C[size_t(c)] = taper[c] - d, t.D[size_t(c)] = taper[c];
    }
  }
  t.span(h, w);
  // s is the diameter and q the squared radius: a width of 100 and an inset of 0.1 give s = 80 and
  // q = 1600, a radius of 40.
  const int32_t s = d - 2 * int32_t(d * inset + 0.5), q = s * s / 4;
  int64_t n = 0, sr = 0, sc = 0;
  for (int32_t r = t.r0; r <= t.r1; ++r)
    for (int32_t c = t.c0; c <= t.c1; ++c)
      if (t.strictly_in(r, c)) ++n, sr += r, sc += c;
  // Without a point inside the square there is no centre, and the division below would be by zero.
  if (t.r1 < t.r0 || n == 0) return ERR_RW_CANT_FIND_TPC_CUT;
  // Adding n / 2 rounds to the nearest row and column. Only points inside the window count, so a
  // square cut off by the border moves the centre inward.
  const int32_t cr = int32_t((sr + n / 2) / n), cc = int32_t((sc + n / 2) / n);
  for (int32_t r = t.r0; r <= t.r1; ++r)
    for (int32_t c = t.c0; c <= t.c1; ++c)
      if (t.strictly_in(r, c) && int64_t(r - cr) * (r - cr) + int64_t(c - cc) * (c - cc) < q)
        code_at(regions, r, c) = int16_t(code_at(regions, r, c) | code);
  if (show != 1) return NO_ERROR;
  // A closed trace of the circle of radius floor(sqrt(q)): for every offset one way, the first
  // offset the other way that reaches the radius, in all eight octants.
  const int32_t e = int32_t(std::sqrt(double(q)));
  for (int32_t u = 0; u <= e; ++u) {
    int32_t v = 0;
    while (v <= e && u * u + v * v < e * e) ++v;
    if (v > e) continue;
    const int32_t pts[8][2] = {{cr + u, cc + v}, {cr + u, cc - v}, {cr - u, cc + v}, {cr - u, cc - v},
                               {cr + v, cc + u}, {cr + v, cc - u}, {cr - v, cc + u}, {cr - v, cc - u}};
    // Near the border some of the eight mirrored points fall outside the window and are skipped.
    for (const auto& p : pts)
      if (p[0] >= 0 && p[0] < h && p[1] >= 0 && p[1] < w) rw_mark_outline_point(data, regions, p[0], p[1]);
  }
  return NO_ERROR;
}

}  // namespace

// Fits the left and right ends of the data separately and averages the two slopes. On an error
// slope stays 0.
int rw_slider_skew(const datamat* m, const windowInfo* window, double* slope) {
  *slope = 0;
  windowInfo d{};
  if (int err = mt_find_data_window(m, window, &d)) return err;
  const int32_t n = d.height;
  // The first and last fifth of the data rows are left out: 100 rows give 60, starting 20 rows
  // into the data.
  const int32_t first = d.y - window->y + n / 5, count = n - 2 * (n / 5);
  double left = 0, right = 0;
  if (int err = edge_slope(m, *window, first, count, true, &left)) return err;
  if (int err = edge_slope(m, *window, first, count, false, &right)) return err;
  *slope = (left + right) / 2;
  return NO_ERROR;
}

// Adds twice the difference between the columns two away to the difference between the direct
// neighbours and divides by 8, so only changes along a row count. A step of 800 between columns c
// and c + 1 gives 2400 / 8 = 300 at c.
int rw_edge_strength_map(const datamat* data, datamat* edges, int32_t threshold) {
  const int32_t h = data->window.height, w = data->window.width;
  for (int32_t r = 0; r < h; ++r) {
    const int32_t* z = rail_row_of(data, r);
    int32_t* e = rail_row_of(edges, r);
    for (int32_t c = 0; c < w; ++c) {
      if (c < 2 || c > w - 3) {
        e[c] = kNoData;
        continue;
      }
      int64_t s = 0;
      // A pair with a missing side adds nothing instead of voiding the point, so an edge beside a
      // dropout can still show, only weaker.
      if (dm_valid(z[c - 2]) && dm_valid(z[c + 2])) s = std::llabs(2 * int64_t(z[c + 2]) - 2 * int64_t(z[c - 2]));
      if (dm_valid(z[c - 1]) && dm_valid(z[c + 1])) s += std::llabs(int64_t(z[c + 1]) - z[c - 1]);
      // The cap keeps a very strong edge from turning into a no-data value.
      const int64_t v = std::min<int64_t>(s / 8, kNoDataMin - 1);
      // The test is strict, so even a threshold of 0 removes the points whose strength comes to 0.
      e[c] = v > threshold ? int32_t(v) : kNoData;
    }
  }
  return NO_ERROR;
}

// Walks down from the top bin until more than 1 - fraction of the points are covered and returns
// that bin's lower bound. With 1000 points and 0.75 it stops at the bin with the 251st highest. If
// the sum never passes the limit, as with an empty histogram, value is not written, so the caller
// presets it.
int rw_edge_percentile(const datamat* edges, double fraction, int32_t* value) {
  CurveOwner hist;
  int32_t lo = 0, hi = 0, bins = 1000;
  double width = 0, first = 0;
  if (int err = hi_data_histogram(edges, &lo, &hi, &width, &first, &bins, &hist.a)) return err;
  int64_t total = 0;
  for (int32_t b = 0; b < hist.a.count; ++b) total += int64_t(hist.a.items[b].y);
  const int64_t limit = int64_t((1 - fraction) * double(total));
  int64_t sum = 0;
  for (int32_t b = hist.a.count - 1; b >= 0; --b) {
    sum += int64_t(hist.a.items[b].y);
    if (sum > limit) {
      *value = int32_t(b * width + lo);
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

// Writes only the marks and leaves every other point of edges alone, so the caller fills that map
// with no data first.
void rw_mark_data_boundaries(const datamat* data, datamat* edges, int mode) {
  const int32_t h = data->window.height, w = data->window.width;
  for (int32_t r = 0; r < h; ++r) {
    const int32_t* z = rail_row_of(data, r);
    int32_t* e = rail_row_of(edges, r);
    if (mode == 1) {
      // Mode 1 marks both ends of each run of data, whatever the number of runs.
      for (int32_t c = 0; c < w; ++c)
        if (dm_valid(z[c]) && (c == 0 || c == w - 1 || !dm_valid(z[c - 1]) || !dm_valid(z[c + 1]))) e[c] = kEdgeMark;
    } else if (mode == 0) {
      int32_t first = -1, last = -1;
      for (int32_t c = 0; c <= w - 2 && first < 0; ++c)
        if (dm_valid(z[c])) first = c;
      for (int32_t c = w - 1; c >= 0 && last < 0; --c)
        if (dm_valid(z[c])) last = c;
      if (first >= 0) e[first] = kEdgeMark;
      if (last >= 0) e[last] = kEdgeMark;
      if (first < 0 || last < 0 || first == last) continue;
      // The rails' inner edges: the nearest data on either side of the middle column.
      const int32_t mid = (first + last) / 2;
      // Data in columns 10 to 30 and 70 to 90 gives the middle 50, and the two scans mark 30 and
      // 70. If the middle column itself has data, both mark that one.
      for (int32_t c = mid; c >= 0; --c)
        if (dm_valid(z[c])) {
          e[c] = kEdgeMark;
          break;
        }
      for (int32_t c = mid; c <= w - 1; ++c)
        if (dm_valid(z[c])) {
          e[c] = kEdgeMark;
          break;
        }
    }
  }
}

// Picks the strongest edge point per row and band, then replaces the picks by a fitted line, so
// rows without an edge get a value too. M runs halfway between the two inner edges.
int rw_track_rail_edges(datamat* data, const datamat* edges, const int32_t* shifts, const edgeBand* bands, int cut,
                        int32_t* const E[4], int32_t* M) {
  const int32_t h = edges->window.height, w = edges->window.width;
  for (int32_t k = 0; k < 4; ++k) std::fill(E[k], E[k] + h, kNoData);
  for (int32_t r = 0; r < h; ++r) {
    const int32_t* e = rail_row_of(edges, r);
    int32_t best[4] = {-1, -1, -1, -1};
    for (int32_t j = 0; j < w; ++j) {
      // The bands are in skew-corrected columns j, while c is the column on the map. The search
      // goes by j and the result is stored as c.
      const int32_t c = j + shifts[r];
      if (c < 0 || c >= w || e[c] < 1 || e[c] > kNoDataMin - 1) continue;
      for (int32_t k = 0; k < 4; ++k) {
        if (j < bands[k].first || j > bands[k].last) continue;
        if (e[c] > best[k]) best[k] = e[c], E[k][r] = c;
        break;
      }
    }
  }
  std::vector<int32_t> line(static_cast<size_t>(h));
  for (int32_t k = 0; k < 4; ++k) {
    int32_t n = 0;
    // A line needs at least two points, so an edge seen on fewer rows fails the whole call.
    if (u_fit_line_values(E[k], line.data(), h, &n) || n < 2) return ERR_RW_CANT_FIND_TPC_CUT;
    std::copy(line.begin(), line.end(), E[k]);
  }
  for (int32_t r = 0; r < h; ++r) M[r] = (E[1][r] + E[2][r]) / 2;
  if (cut > 0)
    for (int32_t k = 0; k < 4; ++k) cut_along(data, E[k], cut);
  return NO_ERROR;
}

// Adds one of three row codes to each point, then draws the taper and trailing lines. The lines
// are assigned, not added, and wipe earlier codes at their points, so the rail bands have to be
// marked afterwards.
void rw_mark_slider_rows(shortmat* regions, const int32_t* M, const int32_t* T, const int32_t* L, const int32_t* R) {
  const int32_t h = regions->window.height, w = regions->window.width;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      const int32_t taper = c < M[r] ? L[c] : R[c];
      const int16_t code = r > taper ? kTaperRows : r > T[c] ? kAbsRows : kLopoffRows;
      code_at(regions, r, c) = int16_t(code_at(regions, r, c) | code);
    }
  // The bottom row's middle decides which taper line a column shows. Lines outside the window,
  // such as a T of -1, are skipped.
  for (int32_t c = 0; c < w; ++c)
    for (const int32_t r : {c < M[h - 1] ? L[c] : R[c], T[c]})
      if (r >= 0 && r < h) code_at(regions, r, c) = kOutline;
}

// The codes run 1, 2, 4, 8, 16, 32 from left to right and rely on limits that rise in that order.
// With limits 10, 30, 50, 70 and 90, column 60 gets 8; a column on a limit belongs to the band on
// its left.
void rw_mark_rail_bands(shortmat* regions, int32_t* const E[4], const int32_t* M) {
  const int32_t h = regions->window.height, w = regions->window.width;
  for (int32_t r = 0; r < h; ++r) {
    const int32_t limits[5] = {E[0][r], E[1][r], M[r], E[2][r], E[3][r]};
    for (int32_t c = 0; c < w; ++c) {
      int16_t code = 1;
      for (int32_t k = 4; k >= 0; --k)
        if (c > limits[k]) {
          code = int16_t(2 << k);
          break;
        }
      code_at(regions, r, c) = int16_t(code_at(regions, r, c) | code);
    }
    for (const int32_t c : limits)
      if (c >= 0 && c < w) code_at(regions, r, c) = int16_t(code_at(regions, r, c) | kOutline);
  }
}

// Changes both maps: work is clipped in place when its range is wide for its rms, while only the
// clone is cut to the band around the mode and has a fit removed.
int rw_tpc2_height_band(datamat* work, datamat* clipped) {
  double rms = 0;
  int32_t lo = 0, hi = 0;
  if (int err = mt_rms(work, nullptr, &rms)) return err;
  if (int err = mt_min_max(work, &lo, &hi)) return err;
  // A range of 5000 over an rms of 400 gives 12.5 and triggers the clipping. Testing rms first
  // avoids dividing by zero on a flat map.
  if (rms > 0 && double(int64_t(hi) - lo) / rms > 10) {
    int32_t p99 = 0, p1 = 0;
    if (int err = mt_percentile_heights(work, nullptr, 1, &p99, 1, &p1, 1)) return err;
    if (int err = mt_clip_below(work, nullptr, p1)) return err;
    if (int err = mt_clip_above(work, nullptr, p99)) return err;
  }
  if (int err = dm_clone(work, clipped)) return err;
  int32_t low = 0, high = 0;
  if (int err = mt_mode_height_band(work, clipped, 3.0, &low, &high)) return err;
  if (int err = mt_clip_below(clipped, nullptr, low)) return err;
  if (int err = mt_clip_above(clipped, nullptr, high)) return err;
  return u_fit_remove(clipped, 1, nullptr);
}

// The region map is cleared once the arguments before the work copy are accepted, so a later error
// can leave it partly coded. skew is set only on success.
int rw_rail_slider_regions(datamat* data, shortmat* regions, const windowInfo* window, int type, int32_t cut,
                           int taper_cut, int tpc_cut, int taper_mode, int32_t taper_rows, int twist_mode,
                           double inset, int show, double* skew) {
  if (type != 0 && type != 1 && type != 2 && type != 5) return ERR_INVALID_PARAM;
  const bool tpc = type == 2 || type == 5;
  if (tpc && !odd_cut(tpc_cut)) return ERR_INVALID_PARAM;
  // Types 0 and 1 get no cut along their edges, whatever the caller passes.
  if (!tpc) tpc_cut = 0;
  if ((taper_mode == 1 || taper_mode == 2) && !odd_cut(taper_cut)) return ERR_INVALID_PARAM;
  if (taper_mode == 2 && taper_rows < 1) return ERR_RW_INVALID_TAPER_LOC;
  if (!data || !regions || !window || !regions->matrix) return ERR_INVALID_PARAM;
  if (!wn_inside(window, &data->window) || wn_compare(window, &regions->window) != WN_EQUAL)
    return ERR_IMPROPER_WINDOW;
  const int32_t h = window->height, w = window->width;
  if (h < 1 || w < 1 || h > kMaxSide || w > kMaxSide) return ERR_IMPROPER_WINDOW;

  std::vector<int32_t> E0(size_t(h), kNoData), E1(E0), Mid(E0), E2(E0), E3(E0), shift(static_cast<size_t>(h));
  std::vector<int32_t> T(static_cast<size_t>(w)), L(static_cast<size_t>(w), kNoData), R(L);
  // Points into the vectors, which must not be resized from here on.
  int32_t* const E[4] = {E0.data(), E1.data(), E2.data(), E3.data()};
  mt_fill_short(regions, 0);

  SliderWorkMap work(*window), edges(*window), clipped;
  if (int err = dm_alloc_data(&work.m)) return err;
  if (int err = mt_extract(data, &work.m)) return err;
  if (int err = dm_alloc_data(&edges.m)) return err;
  mt_fill(&edges.m, kNoData);
  const datamat* skewed = &work.m;
  if (type == 2) {
    // The first pass, with threshold 0, supplies the distribution. The second keeps only strengths
    // above its 0.75 level, roughly the strongest quarter.
    if (int err = rw_edge_strength_map(&work.m, &edges.m, 0)) return err;
    int32_t level = 0;
    if (int err = rw_edge_percentile(&edges.m, 0.75, &level)) return err;
    if (int err = rw_edge_strength_map(&work.m, &edges.m, level)) return err;
  } else if (type == 5) {
    // For this type the edges and the skew come from the clipped clone, while the later steps go
    // on with the work map.
    if (int err = u_fit_remove(&work.m, 4, nullptr)) return err;
    if (int err = rw_tpc2_height_band(&work.m, &clipped.m)) return err;
    rw_mark_data_boundaries(&clipped.m, &edges.m, 0);
    skewed = &clipped.m;
  } else {
    // The type doubles as the marking mode: 0 for two rails, 1 for three.
    rw_mark_data_boundaries(&work.m, &edges.m, type);
  }

  double s = 0;
  if (int err = rw_slider_skew(skewed, &skewed->window, &s)) return err;
  // The shifts are centred on the middle row: 101 rows with a slope of 0.1 run from -5 through 0
  // to 5.
  for (int32_t r = 0; r < h; ++r) shift[size_t(r)] = u_round_half_away<int32_t>(r * s - (h - 1) * s / 2);
  if (int err = rw_edge_row_line(&work.m, T.data(), cut, s, 0)) return err;

  CurveOwner profile;
  if (int err = rw_skew_column_profile(&edges.m, shift.data(), 0.1, &profile.a, 0)) return err;
  edgeBand bands[kMaxEdgeBands];
  int32_t first = 0, last = 0;
  int32_t count = find_bands(profile.a, bands, &first, &last);
  if (type != 1) {
    rw_keep_outer_edges(bands, &count, (first + last) / 2);
  } else {
    // Up to ten bands to the five or six of three rails: see rw_keep_three_rail_edges (the outer
    // rails' edges and the centre rail's, by their place in the data).
    if (int err = rw_keep_three_rail_edges(bands, &count, first, last)) return err;
  }
  // From here on three-rail sliders have four bands as well, so one tracking path serves all
  // types.
  if (int err = rw_select_rail_edges(bands, &count, type == 1)) return err;
  // A cut changes the work map here, so the taper search below already reads the cut data.
  if (int err = rw_track_rail_edges(&work.m, &edges.m, shift.data(), bands, tpc_cut, E, Mid.data())) return err;

  if (taper_mode == 1) {
    if (int err = rw_find_taper_auto(&work.m, window, E0.data(), E1.data(), Mid.data(), L.data(), taper_cut, 0, 9))
      return err;
    if (int err = rw_find_taper_auto(&work.m, window, E2.data(), E3.data(), Mid.data(), R.data(), taper_cut, 1, 9))
      return err;
  } else if (taper_mode == 2) {
    if (int err = rw_trim_beyond_edge(&work.m, s, L.data(), taper_rows)) return err;
    R = L;
  } else {
    if (int err = rw_edge_row_line(&work.m, L.data(), 0, s, 1)) return err;
    R = L;
    // Keeps the later test for a cut of 0 from replacing T, so the trailing line stays in the
    // codes.
    cut = -1;
  }

  if (twist_mode < 0 || twist_mode > 3) return ERR_INVALID_PARAM;
  // Mode 0 passes the range check and writes no area.
  auto twist = [&](const int32_t* a, const int32_t* b, const int32_t* taper, int16_t code, int side) -> int {
    if (twist_mode == 1) return rw_twist_boxes(&work.m, regions, T.data(), taper, a, b, inset, code, side, show);
    if (twist_mode == 2) return rw_twist_circles(&work.m, regions, T.data(), taper, a, b, inset, code, side, show);
    if (twist_mode == 3) rw_twist_thirds(&work.m, regions, T.data(), taper, a, b, code, side, show);
    return NO_ERROR;
  };
  // The areas at the trailing cut need the real rows of T, so they are written before T can be
  // replaced.
  if (int err = twist(E0.data(), E1.data(), L.data(), kTwistReference, 0)) return err;
  if (int err = twist(E2.data(), E3.data(), R.data(), kTwistReference, 0)) return err;
  // Each row of the window lies past -1, so none is coded kLopoffRows and no trailing line is
  // drawn. The thirds at the taper then measure from -1 too.
  if (cut == 0) std::fill(T.begin(), T.end(), -1);
  if (int err = twist(E0.data(), E1.data(), L.data(), kTwistReference, 1)) return err;
  // The other three areas share one code; this one has its own, which tells it apart in the region
  // map.
  if (int err = twist(E2.data(), E3.data(), R.data(), kTwistFourth, 1)) return err;

  rw_mark_slider_rows(regions, Mid.data(), T.data(), L.data(), R.data());
  // Widens both outer rails by four columns toward the middle. It has to follow the twist areas,
  // which use the edges as tracked.
  if (type == 1)
    for (int32_t r = 0; r < h; ++r) E1[size_t(r)] += 4, E2[size_t(r)] -= 4;
  rw_mark_rail_bands(regions, E, Mid.data());
  // Gives the points on both sides of the middle line one code, so that line no longer divides the
  // space between the outer rails.
  if (type == 1)
    for (int64_t i = 0; i < int64_t(h) * w; ++i)
      if (regions->matrix[i] & kLeftMiddle) regions->matrix[i] = int16_t((regions->matrix[i] & ~kLeftMiddle) | kRightMiddle);

  // No earlier step writes to the caller's map, so an error before this leaves it as it was. The
  // copy carries back the cuts and outlines and, for type 5, the fit removal and clipping.
  if (int err = mt_copy_window(&work.m, window, data, window)) return err;
  *skew = -s;
  return NO_ERROR;
}
