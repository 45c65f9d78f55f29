/*
 * Measures height steps as the difference between straight lines fitted to the areas beside a
 * transition. One path compares a reference profile with a test profile: their data spans decide
 * between one and two transitions, and each step is the test line minus the reference line. The
 * other path takes a single profile, locates the step in it and gives its size without a sign.
 * Each path has a map version that runs it over rows, or also columns for the first, and gathers
 * statistics. Positions along a profile are point indices, so lines that are subtracted must count
 * from the same start.
 */
#include "analysis/texture/profiles/step_heights.h"

#include <cmath>
#include <cstdlib>

#include "analysis/texture/statistics/array_statistics.h"
#include "analysis/texture/fits/profile_fit.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_owner.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "core/row_access.h"

namespace {

// Fewest points a line of a step may rest on.
constexpr int32_t kMinLinePoints = 12;

bool has_data(const slice* s, int32_t i) { return s->items[i].z < kNoDataMin; }

// First point with data, and the last one after it; -1 where there is none.
void data_span(const slice* s, int32_t* first, int32_t* last) {
  *first = *last = -1;
  for (int32_t i = 0; i < s->count; ++i)
    if (has_data(s, i)) {
      *first = i;
      break;
    }
  if (*first < 0) return;
  // A lone point with data leaves last at -1, which the caller reports as too little data.
  for (int32_t i = s->count - 1; i > *first; --i)
    if (has_data(s, i)) {
      *last = i;
      break;
    }
}

// A fitted line over point indices; p may be fractional, since transitions are placed between
// points.
struct Line {
  double offset, slope;
  double at(double p) const { return offset + slope * p; }
};

int fit_line(const slice* s, Line* line) {
  curvInfo fit{};
  sm_fit_poly(1, s, &fit);
  // The points the fit used are counted, not the profile's length, so gaps can fail a long
  // profile. The line is left untouched on failure.
  if (fit.npoints < kMinLinePoints) return ERR_NOT_ENOUGH_DATA;
  *line = {fit.offset, fit.x_coef};
  return 0;
}

// The slopes are heights per point, so step_size must be in height units too: a slope difference
// of 5 with step_size 5 gives atan2(5, 5), about 0.785 radians.
void set_step(const Line& test, const Line& ref, double p, double step_size, double* step, double* angle) {
  *step = test.at(p) - ref.at(p);
  *angle = std::atan2(test.slope - ref.slope, step_size);
}

int steps_1d(const slice* ref, const slice* test, double step_size, stepInfo* out) {
  const int32_t n = ref->count;
  if (n < kMinLinePoints || test->count < kMinLinePoints) return ERR_NOT_ENOUGH_DATA;
  // Only the count and the two end x values are compared; both profiles are then addressed by one
  // common index.
  if (test->count != n || ref->items[0].x != test->items[0].x || ref->items[n - 1].x != test->items[n - 1].x)
    return ERR_BAD_PARAM;
  int32_t r1, r2, t1, t2;
  data_span(ref, &r1, &r2);
  data_span(test, &t1, &t2);
  if (r1 < 0 || t1 < 0) return ERR_ALL_BAD_DATA;
  if (r2 < 0 || t2 < 0) return ERR_NOT_ENOUGH_DATA;

  Line r{}, t{};
  if (r2 < t1 || t2 < r1) {
    // One transition between two areas side by side.
    const bool ref_first = r2 < t1;
    if (int err = fit_line(ref, &r)) return err;
    if (int err = fit_line(test, &t)) return err;
    // With the reference on points 0..39 and the test area on 50..99, this step is taken at 50 +
    // 49 / 2 = 74.5, the middle of the test area.
    set_step(t, r, t1 + (t2 - t1) / 2.0, step_size, &out->fit_stp, &out->fit_ang);
    // The projected step is taken halfway across the gap, at 39 + 11 / 2 = 44.5 in the same
    // example. Only the side facing the reference is set; the other keeps HUGE_VAL.
    if (ref_first) set_step(t, r, r2 + (t1 - r2) / 2.0, step_size, &out->prj_stp_lft, &out->prj_ang_lft);
    else set_step(t, r, t2 + (r1 - t2) / 2.0, step_size, &out->prj_stp_rgt, &out->prj_ang_rgt);
    return 0;
  }
  const bool test_inside = r1 < t1 && t2 < r2;
  // One span must lie strictly within the other at both ends; a shared end point counts as
  // overlap.
  if (!test_inside && !(t1 < r1 && r2 < t2)) {
    tb_printf("st_steps_1d: illegal test/ref setUp\n");
    return ERR_BAD_PARAM;
  }
  // Two transitions: the outer area lies on both sides of the inner one.
  const slice* outer = test_inside ? ref : test;
  const int32_t o1 = test_inside ? r1 : t1, o2 = test_inside ? r2 : t2;
  const int32_t i1 = test_inside ? t1 : r1, i2 = test_inside ? t2 : r2;
  // The searches outward need no bounds check, because the outer area has data at o1 < i1 and at
  // o2 > i2.
  int32_t kl = i1 - 1, kr = i2 + 1;
  while (!has_data(outer, kl)) --kl;
  while (!has_data(outer, kr)) ++kr;
  // For an inner area on 40..59 whose outer neighbours with data are 35 and 64, the left
  // transition is at 37.5, the right one at 61.5 and the middle at 49.5.
  const double pl = kl + (i1 - kl) / 2.0, pr = i2 + (kr - i2) / 2.0, pm = i1 + (i2 - i1) / 2.0;
  if (int err = fit_line(test, &t)) return err;
  if (int err = fit_line(ref, &r)) return err;
  // This step uses the outer line through both sides, so it must be taken before the loop below
  // replaces that line.
  set_step(t, r, pm, step_size, &out->fit_stp, &out->fit_ang);

  SliceOwner part;
  if (int err = part.alloc(n)) return err;
  // Only the outer line is refitted for each side; the inner line stays as fitted above.
  Line& outer_line = test_inside ? r : t;
  for (int side = 0; side < 2; ++side) {
    const int32_t from = side == 0 ? o1 : i2 + 1, to = side == 0 ? i1 - 1 : o2;
    // Points off this side are blanked rather than removed, so the partial line keeps the index
    // scale of the inner line.
    for (int32_t i = 0; i < n; ++i) {
      part.a.items[i] = outer->items[i];
      if (i < from || i > to) part.a.items[i].z = kNoData;
    }
    if (int err = fit_line(&part.a, &outer_line)) return err;
    if (side == 0) set_step(t, r, pl, step_size, &out->prj_stp_lft, &out->prj_ang_lft);
    else set_step(t, r, pr, step_size, &out->prj_stp_rgt, &out->prj_ang_rgt);
  }
  return 0;
}

void clear_steps(stepInfo* out) {
  out->prj_stp_lft = out->prj_stp_rgt = out->fit_stp = HUGE_VAL;
  out->prj_ang_lft = out->prj_ang_rgt = out->fit_ang = HUGE_VAL;
}


// A table released on every return path. At least one element is requested, and p is null when the
// allocation fails, so callers test it before use.
template <typename T>
struct Table {
  T* p = nullptr;
  explicit Table(int32_t n) : p(static_cast<T*>(dm_alloc(sizeof(T) * size_t(n > 0 ? n : 1)))) {}
  ~Table() {
    if (p) dm_free(p);
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
};

// `work` has room for every point of the profile; its contents are overwritten.
int step_height(const slice* profile, int exclusion, slice* work, int* step) {
  int32_t i1 = -1, i2 = -1;
  for (int32_t i = 0; i < profile->count; ++i)
    if (has_data(profile, i)) {
      if (i1 < 0) i1 = i;
      i2 = i;
    }
  // An empty profile gets equal ends here, so the next test rejects it together with a single
  // point.
  if (i1 < 0) i1 = i2 = 0;
  if (i1 == i2) return ERR_NOT_ENOUGH_DATA;
  const int32_t m = i2 - i1 + 1;
  work->count = m;
  slice_pt* p = work->items;
  for (int32_t i = 0; i < m; ++i) p[i] = profile->items[i1 + i];
  if (m <= 2) return ERR_NOT_ENOUGH_DATA;

  // The step sits at the middle of the triple whose three values lie farthest apart from each other.
  int64_t best = -1;
  int32_t d = -1;
  // The score of a triple is its smallest pairwise difference: 0, 50, 100 scores 50, while 0, 0,
  // 100 scores 0. The first of equal scores wins, and 64-bit differences cannot overflow.
  for (int32_t k = 2; k < m; ++k) {
    if (!has_data(work, k - 2) || !has_data(work, k - 1) || !has_data(work, k)) continue;
    const int64_t a = p[k - 2].z, b = p[k - 1].z, c = p[k].z;
    int64_t g = std::llabs(a - b);
    if (std::llabs(b - c) < g) g = std::llabs(b - c);
    if (std::llabs(a - c) < g) g = std::llabs(a - c);
    if (g > best) {
      best = g;
      d = k - 1;
    }
  }
  if (d < 0) return ERR_NOT_ENOUGH_DATA;
  // The excluded band is symmetric about d, so exclusion 4 and 5 both remove five points, d - 2 to
  // d + 2. With 0 the point d itself is still removed.
  const int32_t h = exclusion > 0 ? exclusion / 2 : 0;
  const int32_t ex0 = d - h > 0 ? d - h : 0, ex1 = d + h < m - 1 ? d + h : m - 1;
  for (int32_t i = ex0; i <= ex1; ++i) p[i].z = kNoData;

  curvInfo left{}, right{};
  // Shortening the count limits the left fit to points up to d. The right fit gets the full count
  // back with those points blanked, so both lines can be evaluated at the same index d.
  work->count = d + 1;
  sm_fit_poly(1, work, &left);
  work->count = m;
  for (int32_t i = 0; i <= d; ++i) p[i].z = kNoData;
  sm_fit_poly(1, work, &right);
  if (left.npoints < kMinLinePoints || right.npoints < kMinLinePoints) return ERR_NOT_ENOUGH_DATA;
  // Each height is cut to a whole count before subtracting: 10.9 and 25.2 give 25 - 10 = 15.
  const double l = std::trunc(left.offset + left.x_coef * d), r = std::trunc(right.offset + right.x_coef * d);
  const double s = std::fabs(r - l);
  *step = s < 2147483647.0 ? int(s) : 2147483647;
  return 0;
}

}  // namespace

int st_steps_1d(const slice* ref, const slice* test, double step_size, stepInfo* out) {
  clear_steps(out);
  int err = steps_1d(ref, test, step_size, out);
  // A failure on the second side may leave earlier steps filled in, so everything is reset again.
  if (err) clear_steps(out);
  return err;
}

int st_steps_2d(const datamat* ref, const datamat* test, char direction, double step_size, stepMapInfo* out) {
  if (ref->window.width != test->window.width || ref->window.height != test->window.height)
    return ERR_IMPROPER_WINDOW;
  double* fields = &out->n_lft;
  // The loop runs over the 27 doubles from n_lft to the end of stepMapInfo: three counts and eight
  // groups of three. It depends on their declaration order and number; plane_step, ahead of them,
  // is not touched.
  for (int i = 0; i < 27; ++i) fields[i] = HUGE_VAL;
  out->n_lft = out->n_rgt = out->n_fit = 0;
  const bool rows = direction == 0;
  const int32_t W = ref->window.width, H = ref->window.height;
  const int32_t n_prof = rows ? H : W, len = rows ? W : H;
  SliceOwner rs, ts;
  if (int err = rs.alloc(len)) return err;
  if (int err = ts.alloc(len)) return err;
  Table<int32_t*> ref_rows(H), test_rows(H);
  if (!ref_rows.p || !test_rows.p) return ERR_NO_MEM;
  mt_get_data_rows(ref, nullptr, ref_rows.p);
  mt_get_data_rows(test, nullptr, test_rows.p);
  DblAryOwner arrays[6];
  for (DblAryOwner& a : arrays) {
    a.a.count = n_prof;
    if (int err = dm_alloc_dbl_ary(&a.a)) return err;
  }
  for (int32_t k = 0; k < n_prof; ++k) {
    for (int32_t j = 0; j < len; ++j) {
      const int32_t col = rows ? j : k, row = rows ? k : j;
      // Both profiles take the reference map's coordinates, so maps with different origins still
      // pass the end x comparison.
      const int32_t x = ref->window.x + col, y = ref->window.y + row;
      rs.a.items[j] = {x, y, ref_rows.p[row][col]};
      ts.a.items[j] = {x, y, test_rows.p[row][col]};
    }
    stepInfo st;
    const int err = st_steps_1d(&rs.a, &ts.a, step_size, &st);
    // These two errors mean only that this profile cannot be measured. Its six values are then
    // HUGE_VAL and the counts are not raised.
    if (err && err != ERR_ALL_BAD_DATA && err != ERR_NOT_ENOUGH_DATA) return err;
    const double v[6] = {st.prj_stp_lft, st.prj_stp_rgt, st.fit_stp, st.prj_ang_lft, st.prj_ang_rgt, st.fit_ang};
    for (int i = 0; i < 6; ++i) arrays[i].a.items[k] = v[i];
    if (err) continue;
    out->n_lft += st.prj_stp_lft != HUGE_VAL;
    out->n_rgt += st.prj_stp_rgt != HUGE_VAL;
    out->n_fit += st.fit_stp != HUGE_VAL;
  }
  double* means[6] = {&out->mean_lft, &out->mean_rgt, &out->mean_fit,
                      &out->ang_mean_lft, &out->ang_mean_rgt, &out->ang_mean_fit};
  double* mins[6] = {&out->min_lft, &out->min_rgt, &out->min_fit, &out->ang_min_lft, &out->ang_min_rgt, &out->ang_min_fit};
  double* maxs[6] = {&out->max_lft, &out->max_rgt, &out->max_fit, &out->ang_max_lft, &out->ang_max_rgt, &out->ang_max_fit};
  double* sdevs[6] = {&out->sdev_lft, &out->sdev_rgt, &out->sdev_fit,
                      &out->ang_sdev_lft, &out->ang_sdev_rgt, &out->ang_sdev_fit};
  for (int i = 0; i < 6; ++i) dbl_ary_stats(&arrays[i].a, mins[i], maxs[i], means[i], sdevs[i]);
  return 0;
}

int sm_step_height(const slice* profile, int exclusion, int* step) {
  if (profile->count <= 0) return ERR_NOT_ENOUGH_DATA;
  SliceOwner work;
  if (int err = work.alloc(profile->count)) return err;
  return step_height(profile, exclusion, &work.a, step);
}

int st_steps_rows(const datamat* m, int exclusion, double* mean, double* max, double* min, double* std_dev,
                  int* count) {
  *mean = *max = *min = *std_dev = 0;
  *count = 0;
  const int32_t W = m->window.width, H = m->window.height;
  // Without a column there is no profile to make (the scratch profile cannot be allocated);
  // without a row there is merely no step.
  if (W <= 0) return ERR_PARAM_OUT_OF_RANGE;
  if (H <= 0) return ERR_NO_STEP_DATA;
  // The row profile and the fits' copy of it, allocated once for all rows.
  SliceOwner work, scratch;
  if (int err = work.alloc(W)) return err;
  if (int err = scratch.alloc(W)) return err;
  Table<int32_t> steps(H);
  if (!steps.p) return ERR_NO_MEM;
  int largest = 0, smallest = 0;
  bool any = false;
  for (int32_t y = 0; y < H; ++y) {
    // A row without a step keeps this marker in its slot, so the table stays H long.
    steps.p[y] = kNoData;
    const int32_t* row = m->matrix + int64_t(y) * W;
    for (int32_t x = 0; x < W; ++x) work.a.items[x] = {x, y, row[x]};
    int s = 0;
    if (step_height(&work.a, exclusion, &scratch.a, &s) != 0) continue;
    steps.p[y] = s;
    // The first step found sets both extremes, since the starting zeros are not measurements.
    if (!any || s > largest) largest = s;
    if (!any || s < smallest) smallest = s;
    any = true;
  }
  intStatsInfo st{};
  st.count = H;
  // The outputs are still the zeros set at the start when this returns an error.
  if (u_int_stats_sd(steps.p, &st) != 0) return ERR_NO_STEP_DATA;
  *mean = st.mean;
  *max = largest;
  *min = smallest;
  *std_dev = st.std_dev;
  *count = st.nvalid;
  return 0;
}
