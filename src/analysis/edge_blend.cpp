/*
 * Measures the depth, length and radius of an edge's fall-off row by row and reduces them to
 * statistics. The orientation test decides whether a working copy is turned or mirrored, and
 * measure then runs the steps on that copy. Each step reads what the previous one left in the
 * shared RowWork: inflections give the start of the land, the land levels the row, the levelled
 * row gives start, end and curvature, and only accepted rows reach the fits and the statistics.
 * The copy is finally turned back and written over the caller's map.
 */
#include "analysis/edge_blend.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/kernels/least_squares.h"
#include "analysis/kernels/map_curve_ops.h"
#include "analysis/kernels/work_records.h"
#include "analysis/matrix_rotate90.h"
#include "analysis/texture/statistics/array_statistics.h"
#include "analysis/texture/fits/profile_fit.h"
#include "core/errors.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_flip.h"
#include "core/record_alloc.h"
#include "core/result_records.h"

namespace {

constexpr int kSampleLines = 5;

// A view of a row-major matrix that owns nothing; the matrix must outlive it, and writes through
// row() change the map itself.
struct Rows {
  int32_t* v;
  int32_t w, h;
  int32_t* row(int32_t r) const { return v + int64_t(r) * w; }
};

// Per-row work arrays of the measurement.
struct RowWork {
  // land first holds the smoothed inflection column and later the column where the line fit
  // begins. start and end bound the blend, and height is the levelled value at start. Entries keep
  // kNoData, or HUGE_VAL for curvature, where a row gave no result.
  std::vector<int32_t> land, height, end, start, fitted;
  std::vector<double> curvature;
  std::vector<uint8_t> flag;
  explicit RowWork(int32_t h)
      : land(size_t(h), kNoData), height(size_t(h), kNoData), end(size_t(h), kNoData), start(size_t(h), kNoData),
        fitted(size_t(h), kNoData), curvature(size_t(h), HUGE_VAL), flag(size_t(h), 0) {}
};

int edge_tilt(const Rows& w, double* cos_tau) {
  SliceOwner p;
  p.a.count = w.h;
  int err = dm_alloc_slice(&p.a);
  if (err) return err;
  for (int32_t r = 0; r < w.h; ++r) {
    int32_t first = kNoData;
    for (int32_t c = 0; c < w.w && first == kNoData; ++c)
      if (dm_valid(w.row(r)[c])) first = c;
    p.a.items[r] = {0, r, first};
  }
  curvInfo fit{};
  sm_fit_poly(1, &p.a, &fit);
  *cos_tau = std::cos(std::atan(fit.x_coef));
  return 0;
}

// Finds the first column where the sign of v[i] - v[i + 4] differs from the row's first valid
// sign. For 1 3 5 6 6 5 4 3 the differences at columns 0 and 1 are negative and 5 - 4 at column 2
// is positive, so the position is 2. A row without a change keeps kNoData.
void edge_inflections(const Rows& w, int32_t* pos) {
  for (int32_t r = 0; r < w.h; ++r) {
    const int32_t* v = w.row(r);
    pos[r] = kNoData;
    bool have_ref = false, ref_negative = false;
    for (int32_t i = 0; i + 5 < w.w; ++i) {
      if (!dm_valid(v[i]) || !dm_valid(v[i + 4])) continue;
      // The 64-bit difference cannot overflow. Because zero is positive, a rise that levels out
      // also counts as a change: in 1 2 3 4 5 5 5 5 5 5 the position is 4.
      const bool negative = int64_t(v[i]) - v[i + 4] < 0;  // zero counts as positive
      if (!have_ref) {
        have_ref = true, ref_negative = negative;
      } else if (negative != ref_negative) {
        pos[r] = i;
        break;
      }
    }
  }
}

// Replaces scattered inflection columns by one parabola over the rows, so that a single noisy row
// does not set its own land start. Rows without an inflection stay kNoData, and blend_rows then
// falls back to the last column.
int smooth_positions(const int32_t* pos, int32_t n, int32_t* out) {
  std::vector<int32_t> resid(size_t(n), kNoData);
  if (u_remove_parabola(pos, resid.data(), 0, n)) return ERR_NO_BLEND_DATA;
  // The residual of a rounded parabola leaves the rounded parabola itself.
  for (int32_t r = 0; r < n; ++r) out[r] = dm_valid(pos[r]) ? pos[r] - resid[size_t(r)] : kNoData;
  return 0;
}

// Rebuilds values first..last of a row: values below the running largest are dropped, and with
// more than five knots the gaps up to the last knot come from the natural spline through them.
int fill_row(int32_t* v, int32_t first, int32_t last) {
  std::vector<double> kx, ky;
  double top = -HUGE_VAL;
  for (int32_t i = first; i <= last; ++i) {
    if (!dm_valid(v[i])) continue;
    // Only values that reach the running largest become knots, so the knots never fall: of 1, 4,
    // 3, 6 the 3 is left out and later replaced by the spline between 4 and 6.
    if (v[i] >= top) kx.push_back(i), ky.push_back(v[i]);
    top = std::max(top, double(v[i]));
  }
  const int32_t n = int32_t(kx.size());
  // With five knots or fewer the row stays exactly as it was, including the values that fell below
  // the running largest.
  if (n <= 5) return 0;
  std::vector<double> y2(static_cast<size_t>(n));
  if (u_spline_natural(kx.data(), ky.data(), n, y2.data())) return ERR_NO_MEM;
  size_t k = 0;
  // Nothing is extrapolated: columns after the last knot keep their values. A knot keeps its
  // measured value, and the others receive the spline's value truncated to an integer.
  for (int32_t i = first; i <= int32_t(kx.back()); ++i) {
    while (k < kx.size() && kx[k] < i) ++k;
    if (k < kx.size() && kx[k] == i) continue;
    double y;
    v[i] = u_spline_eval(kx.data(), ky.data(), y2.data(), n, i, &y) == 0 ? int32_t(y) : kNoData;
  }
  return 0;
}

// Levels each row in place and then walks from its first valid value until the height passes the
// limit. Rows whose line fit fails are not counted as measured and keep kNoData as start and end,
// which makes blend_accept drop them.
int blend_rows(const Rows& w, RowWork* rw, int32_t limit, int16_t* measured) {
  *measured = 0;
  SliceOwner scratch;
  scratch.a.count = w.w;
  int err = dm_alloc_slice(&scratch.a);
  if (err) return err;
  for (int32_t r = 0; r < w.h; ++r) {
    int32_t* v = w.row(r);
    int32_t& land = rw->land[size_t(r)];
    // An inflection compares a column with the one four further on, so the land begins at that far
    // column, held inside the row.
    land = dm_valid(land) ? std::min(land + 4, w.w - 1) : w.w - 1;
    int32_t n;
    if (u_fit_line(v, v, land, w.w, &n, nullptr, nullptr)) continue;
    ++*measured;
    int32_t s = 0;
    while (s < w.w && !dm_valid(v[s])) ++s;
    rw->start[size_t(r)] = s;
    rw->height[size_t(r)] = v[s];
    err = fill_row(v, s, land);
    if (err) return err;
    int32_t k = 0;
    for (int32_t i = s; i < w.w; ++i) {
      if (!dm_valid(v[i])) continue;
      scratch.a.items[k] = {i, r, v[i]};
      ++k;
      // Heights are now relative to the land, so the blend lies below zero and ends at the first
      // value above the negative limit: with a limit of -50, the values -300, -120, -40 end at the
      // -40. The curvature comes from a parabola through the points up to and including that one.
      // If no value passes, end stays kNoData.
      if (v[i] > limit) {
        rw->end[size_t(r)] = i;
        // part borrows the first k points of scratch, which is refilled for the next row.
        slice part{k, k, scratch.a.items};
        curvInfo fit{};
        sm_fit_poly(2, &part, &fit);
        rw->curvature[size_t(r)] = fit.x2_coef;
        break;
      }
    }
  }
  return 0;
}

// Keeps a row only when both ends exist and differ; a first value already above the limit gives
// start == end and no blend. With reject_rough equal to 1, a drop between two neighbouring valid
// values inside the blend also rejects it.
void blend_accept(const Rows& w, RowWork* rw, uint8_t reject_rough) {
  for (int32_t r = 0; r < w.h; ++r) {
    int32_t& s = rw->start[size_t(r)];
    int32_t& e = rw->end[size_t(r)];
    bool ok = dm_valid(s) && dm_valid(e) && s != e;
    if (ok && reject_rough == 1) {
      const int32_t* v = w.row(r);
      for (int32_t i = s + 1; i <= e && ok; ++i)
        if (dm_valid(v[i]) && dm_valid(v[i - 1]) && v[i] < v[i - 1]) ok = false;
    }
    rw->flag[size_t(r)] = ok;
    // Both ends are cleared so that the rejected row cannot pull on the parabolas that blend_fit
    // lays through the remaining ones.
    if (!ok) s = e = kNoData;
  }
}

int parabola_over(const std::vector<int32_t>& values, const std::vector<uint8_t>& flag, std::vector<int32_t>* out) {
  const int32_t n = int32_t(values.size());
  std::vector<int32_t> resid(size_t(n), kNoData);
  if (u_remove_parabola(values.data(), resid.data(), 0, n)) return ERR_NO_BLEND_DATA;
  for (int32_t r = 0; r < n; ++r)
    (*out)[size_t(r)] = flag[size_t(r)] && dm_valid(values[size_t(r)]) ? values[size_t(r)] - resid[size_t(r)] : kNoData;
  return 0;
}

// Must follow blend_accept, whose flags it uses. The smoothed starts go to fitted and leave start
// alone, whereas smoothed ends replace end itself; other fit types change nothing.
int blend_fit(RowWork* rw, int type) {
  if (type != BLEND_FIT_EDGE && type != BLEND_FIT_EDGE_AND_BORDER) return 0;
  int err = parabola_over(rw->start, rw->flag, &rw->fitted);
  if (!err && type == BLEND_FIT_EDGE_AND_BORDER) {
    std::vector<int32_t> ends = rw->end;
    err = parabola_over(ends, rw->flag, &rw->end);
  }
  return err;
}

struct Spread {
  double lo = HUGE_VAL, hi = -HUGE_VAL, sum = 0, sum2 = 0;
  int32_t n = 0;
  void add(double v) { lo = std::min(lo, v), hi = std::max(hi, v), sum += v, sum2 += v * v, ++n; }
  double mean() const { return sum / n; }
  // Population deviation, dividing by n: for 2 and 4 it is sqrt(10 - 9) = 1. The lower bound of 0
  // absorbs rounding that would put a negative value under the root. mean() needs at least one
  // value.
  double sd() const { return std::sqrt(std::max(0.0, sum2 / n - mean() * mean())); }
};

int blend_stats(RowWork* rw, double s, int type, double cos_tau, int16_t keep, edgeBlendInfo* out) {
  const int32_t h = int32_t(rw->flag.size());
  Spread len;
  int32_t hmin = (1 << 26) - 1, hmax = -(1 << 26);
  double rmin = HUGE_VAL, rmax = 0, sum_curv = 0;
  int32_t n_curv = 0;
  for (int32_t r = 0; r < h; ++r) {
    if (!rw->flag[size_t(r)]) {
      // The depth statistics are taken over all h entries, so the height of a rejected row is
      // blanked first.
      rw->height[size_t(r)] = kNoData;
      continue;
    }
    const int32_t from = type == BLEND_FIT_NONE ? rw->start[size_t(r)] : rw->fitted[size_t(r)];
    len.add(double(rw->end[size_t(r)]) - from);
    hmin = std::min(hmin, rw->height[size_t(r)]);
    hmax = std::max(hmax, rw->height[size_t(r)]);
    const double k = rw->curvature[size_t(r)];
    // HUGE_VAL marks a row without a fitted curvature, and a zero curvature would divide by zero;
    // such rows still count for length and depth.
    if (k != HUGE_VAL && k != 0) {
      // A parabola k x^2 has the radius 1 / (2 |k|) at its vertex, and s converts the column
      // spacing: s = 2, k = 0.5 gives 4 / 1 = 4. Lengths do not use s and stay in columns.
      const double radius = s * s / (2 * std::fabs(k));
      rmin = std::min(rmin, radius), rmax = std::max(rmax, radius);
      sum_curv += std::fabs(k), ++n_curv;
    }
  }
  if (len.n == 0) return ERR_NO_BLEND_DATA;
  intStatsInfo hs{};
  hs.count = h;
  if (u_int_stats_cv(rw->height.data(), &hs)) return ERR_NO_BLEND_DATA;
  // Heights below the land are negative, so the sign is turned and the extremes swap: the highest
  // start gives the smallest depth.
  out->min_blend_depth = -double(hmax);
  out->max_blend_depth = -double(hmin);
  out->avg_blend_depth = -hs.mean;
  out->sdev_blend_depth = hs.std_dev;
  out->cv_blend_depth = hs.cv;
  out->min_blend_length = len.lo * cos_tau;
  out->max_blend_length = len.hi * cos_tau;
  out->avg_blend_length = len.mean() * cos_tau;
  out->sdev_blend_length = len.sd() * cos_tau;
  out->cv_blend_length = len.mean() != 0 ? len.sd() / std::fabs(len.mean()) : 0;
  out->min_blend_radius = n_curv ? rmin * cos_tau : 0;
  out->max_blend_radius = n_curv ? rmax * cos_tau : 0;
  // The average radius comes from the mean curvature, not from the mean of the radii: for s = 1
  // and curvatures 0.5 and 0.25 it is 1.33, where the radii 1 and 2 would average 1.5.
  out->avg_blend_radius = n_curv ? s * s / (2 * (sum_curv / n_curv)) * cos_tau : 0;
  out->blends_used = int16_t(len.n);
  out->unmirrored = uint8_t(keep);
  return 0;
}

int measure(const Rows& w, int32_t limit, int fit_type, uint8_t reject_rough, double scale, uint8_t show,
            int16_t keep, edgeBlendInfo* out) {
  double cos_tau;
  int err = edge_tilt(w, &cos_tau);
  if (err) return err;
  RowWork rw(w.h);
  std::vector<int32_t> pos(size_t(w.h));
  // The inflections must be found before blend_rows, which levels and refills the same rows in
  // place.
  edge_inflections(w, pos.data());
  err = smooth_positions(pos.data(), w.h, rw.land.data());
  if (!err) err = blend_rows(w, &rw, limit, &out->blends_measured);
  if (err) return err;
  blend_accept(w, &rw, reject_rough);
  err = blend_fit(&rw, fit_type);
  if (!err) err = blend_stats(&rw, scale, fit_type, cos_tau, keep, out);
  if (err || show != 1) return err;
  // A fitted end is a parabola's value and may fall outside the row, hence the bounds check before
  // the border is blanked. It comes last, since the measurement needs those values.
  for (int32_t r = 0; r < w.h; ++r)
    if (rw.flag[size_t(r)] && dm_valid(rw.end[size_t(r)]) && rw.end[size_t(r)] >= 0 && rw.end[size_t(r)] < w.w)
      w.row(r)[rw.end[size_t(r)]] = kNoData;
  return 0;
}

}  // namespace

void u_sample_spacing(int32_t n, int32_t k, int32_t* step, int32_t* start) {
  *step = k > 0 ? n / k : 0;
  *start = k > 0 ? (n - (n / k) * (k - 1) - 1) / 2 : 0;
}

// Overwrites the energies with running sums between the first and last nonzero entries, then
// divides the sum at the middle by the total. For 0 6 1 1 0 the sums are 6, 7, 8 and the result is
// 7 / 8 = 0.875.
int mt_edge_energy_fraction(int64_t* e, int32_t n, double* fraction) {
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < n; ++i)
    if (e[i] != 0) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return ERR_NO_BLEND_DATA;
  for (int32_t i = first + 1; i <= last; ++i) e[i] += e[i - 1];
  if (e[last] == 0) return ERR_NO_BLEND_DATA;
  *fraction = double(e[(first + last) / 2]) / double(e[last]);
  return 0;
}

int mt_edge_orientation(const datamat* m, int16_t* orient, int16_t* keep) {
  const Rows w{m->matrix, m->window.width, m->window.height};
  int32_t step, start;
  std::vector<int64_t> e(size_t(std::max(w.w, 1)), 0), f(size_t(std::max(w.h, 1)), 0);
  u_sample_spacing(w.h, kSampleLines, &step, &start);
  for (int32_t k = 0, r = start; k < kSampleLines && r < w.h; ++k, r += step) {
    const int32_t* v = w.row(r);
    for (int32_t j = 1; j < w.w; ++j)
      if (dm_valid(v[j - 1]) && dm_valid(v[j])) {
        const int64_t d = int64_t(v[j - 1]) - v[j];
        // The shift by 6 suppresses small steps: a difference of 7 gives 49 >> 6 = 0, one of 8
        // gives 1.
        e[size_t(j)] += (d * d) >> 6;
      }
    if (step == 0) break;
  }
  u_sample_spacing(w.w, kSampleLines, &step, &start);
  for (int32_t k = 0, c = start; k < kSampleLines && c < w.w; ++k, c += step) {
    for (int32_t r = 1; r < w.h; ++r)
      if (dm_valid(w.row(r - 1)[c]) && dm_valid(w.row(r)[c])) {
        const int64_t d = int64_t(w.row(r - 1)[c]) - w.row(r)[c];
        f[size_t(r)] += (d * d) >> 6;
      }
    if (step == 0) break;
  }
  double fx, fy;
  int err = mt_edge_energy_fraction(e.data(), w.w, &fx);
  if (!err) err = mt_edge_energy_fraction(f.data(), w.h, &fy);
  if (err) return err;
  // The product is largest, 0.25, for energy split evenly and shrinks as it gathers at one end, so
  // the smaller balance shows the direction that meets the edge. With fx = 0.1 and fy = 0.5, bx =
  // 0.09 is below by = 0.25: the rows are kept, and fx below 0.5 puts the edge at their far end,
  // so they are mirrored.
  const double bx = (1 - fx) * fx, by = (1 - fy) * fy;
  *keep = 1;
  // Equal balances are taken as rows running across the edge as stored.
  *orient = 1;
  if (bx > by) {
    *orient = 0;
    if (fy < 0.5) *keep = 0;
  } else if (by > bx) {
    if (fx < 0.5) *keep = 0;
  }
  return 0;
}

int mt_edge_blend(datamat* m, int32_t depth_limit, int fit_type, uint8_t reject_rough, double scale,
                  uint8_t show_border, edgeBlendInfo* out) {
  *out = {};
  // Either sign of the limit is accepted; 50 and -50 both mean 50 below the land.
  if (depth_limit > 0) depth_limit = -depth_limit;
  int16_t orient, keep;
  int err = mt_edge_orientation(m, &orient, &keep);
  if (err) return err;
  DataOwner work;
  err = orient == 1 ? dm_clone(m, &work.m) : mt_rotate90(m, nullptr, &work.m, 90);
  if (err) return err;
  out->as_stored = orient == 1;
  if (keep == 0) err = mt_flip_x_at(&work.m, -1.0, 0);
  if (err) return err;
  const Rows w{work.m.matrix, work.m.window.width, work.m.window.height};
  // The result is held back so that the map is restored even when the measurement fails. The
  // mirror is undone before the turn, the reverse of how they were applied, and an error in
  // restoring takes precedence over the result.
  const int result = measure(w, depth_limit, fit_type, reject_rough, scale, show_border, keep, out);
  if (keep == 0) err = mt_flip_x_at(&work.m, -1.0, 0);
  if (!err) err = orient == 1 ? mt_copy(&work.m, m) : mt_rotate90(&work.m, nullptr, m, -90);
  return err ? err : result;
}
