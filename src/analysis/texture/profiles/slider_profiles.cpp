/*
 * Measures slider rails on height maps: the ski jump at the rail end and the glass and core
 * recession across the rails. Both map measurements clone the input, search for the first row that
 * crosses two separate rails, and draw their profiles from a levelled copy by an integer line
 * walk. The ski jump fits its reference surface to trimmed boxes on both rails and takes the
 * highest value near each profile's start. The recession path draws one profile across both rails;
 * the glass step levels it in place, and the core step must follow because it reads those levelled
 * heights.
 */
#include "analysis/texture/profiles/slider_profiles.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_resize.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"

namespace {

// Width and height are copied when the View is made, so any resize of the map must come first.
// at() checks no bounds.
struct View {
  const datamat* m;
  int32_t w, h;
  explicit View(const datamat* map) : m(map), w(map->window.width), h(map->window.height) {}
  int32_t at(int32_t r, int32_t c) const { return m->matrix[int64_t(r) * w + c]; }
  bool ok(int32_t r, int32_t c) const { return dm_valid(at(r, c)); }
};

// The first row crossing both rails (three validity changes from its first to its last valid
// point, across the middle column) and the first row holding any crossing data.
struct RailStart {
  int32_t data_row = -1, rail_row = -1;
};

RailStart find_rail_start(const View& v, int32_t last_row) {
  RailStart rs;
  for (int32_t r = 0; r <= last_row; ++r) {
    int32_t u = -1, e = -1;
    for (int32_t c = 0; c < v.w; ++c)
      if (v.ok(r, c)) {
        if (u < 0) u = c;
        e = c;
      }
    if (u < 0) continue;
    if (!(u < v.w / 2 && v.w / 2 < e)) continue;
    int changes = 0;
    bool state = false;
    // The state starts as invalid, so one solid run counts 1 change and two runs with a gap
    // between them count 3. A further gap within a rail makes 5, and the row is passed over.
    for (int32_t c = u; c <= e; ++c)
      if (v.ok(r, c) != state) state = !state, ++changes;
    if (changes > 0 && rs.data_row < 0) rs.data_row = r;
    if (changes == 3) {
      rs.rail_row = r;
      break;
    }
  }
  return rs;
}

// The trimmed columns of one rail in row r: [first + t, last - t].
bool rail_band(const View& v, int32_t r, bool right, float edge_fraction, int32_t* x1, int32_t* x2) {
  const int32_t mid = v.w / 2;
  int32_t first = -1, last = -1;
  if (!right) {
    for (int32_t c = 0; c <= mid && c < v.w && first < 0; ++c)
      if (v.ok(r, c)) first = c;
    for (int32_t c = std::min(mid, v.w - 1); c >= 0 && last < 0; --c)
      if (v.ok(r, c)) last = c;
  } else {
    for (int32_t c = mid; c < v.w && first < 0; ++c)
      if (v.ok(r, c)) first = c;
    for (int32_t c = v.w - 1; c >= mid && last < 0; --c)
      if (v.ok(r, c)) last = c;
  }
  if (first < 0 || last < 0) return false;
  // Half the fraction goes from each side, rounded: a span of 100 with fraction 0.2 loses 10
  // columns per side. At least one column is always dropped.
  int32_t t = int32_t(edge_fraction / 2 * float(last - first) + 0.5f);
  if (t <= 1) t = 1;
  *x1 = first + t;
  *x2 = last - t;
  return true;
}


int draw_profile(const datamat* m, int32_t x0, int32_t y0, int32_t x1, int32_t y1, slice* profile) {
  // The length is never below the longer axis, which is the number of points the walk writes: a
  // line of 30 by 40 gets room for 50 and uses 40.
  const int32_t n = int32_t(std::hypot(double(x1 - x0), double(y1 - y0)));
  int err = dm_resize_slice(profile, std::max(n, 1), 0);
  if (err) return err;
  mt_bresenham_slice(x0, y0, x1, y1, m, profile);
  return 0;
}

// Gives INT32_MIN when none of the first b points has data, and the ski jump result then carries
// that value.
int32_t highest_of_first(const slice* p, int32_t b) {
  int32_t best = INT32_MIN;
  for (int32_t i = 0; i < std::min(b, p->count); ++i)
    if (dm_valid(p->items[i].z)) best = std::max(best, p->items[i].z);
  return best;
}

}  // namespace

void mt_bresenham_slice(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const datamat* m, slice* profile) {
  const View v(m);
  const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const bool shallow = dy < dx;
  // One point per step of the longer axis, so the end point itself is left out: columns 0 to 10
  // give points 0 to 9.
  const int32_t n = std::min(std::max(dx, dy), profile->capacity);
  int32_t x = x0, y = y0;
  // The error term decides when the shorter axis steps. For 4 by 2 it starts at 0 and alternates
  // between 0 and 4, which yields (0,0), (1,0), (2,1), (3,1).
  int32_t err = shallow ? 2 * dy - dx : 2 * dx - dy;
  for (int32_t i = 0; i < n; ++i) {
    // A shallow line that passes the right or bottom edge goes on along the last column or row; a
    // steep one gets points without data there.
    if (shallow) {
      x = std::min(x, v.w - 1);
      y = std::min(y, v.h - 1);
    }
    const bool inside = x >= 0 && y >= 0 && x < v.w && y < v.h;
    profile->items[i] = {x, y, inside ? v.at(y, x) : kNoData};
    if (shallow) {
      if (err > 0) y += sy, err += 2 * dy - 2 * dx;
      else err += 2 * dy;
      x += sx;
    } else {
      if (err > 0) x += sx, err += 2 * dx - 2 * dy;
      else err += 2 * dx;
      y += sy;
    }
  }
  profile->count = n;
}

void mt_keep_rotated_box(datamat* m, int32_t a, int32_t b, int32_t c, int32_t d, double s) {
  const int32_t W = m->window.width, H = m->window.height;
  const int32_t hx = (b - a) / 2, hy = (d - c) / 2, cx = a + hx, cy = c + hy;
  // Only the half of the map in which the box starts is cleared, so one call per rail on the same
  // map leaves both boxes standing.
  const int32_t c0 = a < W / 2 ? 0 : W / 2, c1 = a < W / 2 ? W / 2 : W;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = c0; x < c1; ++x) {
      bool keep = y >= c && y < d && x >= a && x <= b;
      if (keep) {
        // The box centre shifts with the distance from the middle, s being the shift per pixel:
        // with s = 0.1, a row 20 below the centre moves it 2 columns left. A pixel must lie in
        // both the upright and the shifted box.
        const int32_t xc = int32_t(cx - s * (y - cy)), yc = int32_t(cy + s * (x - cx));
        keep = x >= xc - hx && x <= xc + hx && y >= yc - hy && y <= yc + hy;
      }
      if (!keep) m->matrix[int64_t(y) * W + x] = kNoData;
    }
}

int mt_ski_jump(const datamat* m, const skiJumpParms* p, slice* profile1, slice* profile2, skiJumpResult* result) {
  if (p->a2 >= p->a1) return SLIDER_BAD_CONTROL;
  // P is levelled and profiled, while Q is masked down to the rail boxes and serves only the fit.
  // P is shrunk before Q is cloned so that both share the same rows and columns.
  DataOwner P, Q;
  int err = dm_clone(m, &P.m);
  if (!err) err = mt_shrink_to_data(&P.m);
  if (!err) err = dm_clone(&P.m, &Q.m);
  if (err) return err;
  const View v(&P.m);
  const RailStart rs = find_rail_start(v, v.h - 2);
  if (rs.rail_row < 0) return SLIDER_NO_RAILS;
  result->end_offset_error = rs.rail_row - rs.data_row;
  const int32_t c = rs.rail_row + p->end_offset;
  // The profile start must be a row of the map.
  if (c < 0 || c >= v.h) return SLIDER_BAD_END_OFFSET;
  // a1, a2 and b are counted in rows from the profile start c: with 200 rows and c = 20, none may
  // exceed 180.
  if (c + p->a1 > v.h || c + p->a2 > v.h || c + p->b > v.h || p->a2 < 0 || p->b < 0) return SLIDER_BAD_CONTROL;
  int32_t l1, l2, r1, r2;
  if (!rail_band(v, c, false, p->edge_fraction, &l1, &l2) || !rail_band(v, c, true, p->edge_fraction, &r1, &r2))
    return SLIDER_NO_RAILS;
  const int32_t x1 = p->rail == 1 ? r1 : l1, x2 = p->rail == 1 ? r2 : l2;
  // Both rails feed the reference fit, whichever rail is profiled.
  mt_keep_rotated_box(&Q.m, l1, l2, c + p->a2, c + p->a1, p->angle);
  mt_keep_rotated_box(&Q.m, r1, r2, c + p->a2, c + p->a1, p->angle);
  surfInfo fit{};
  double rms;
  err = fi_fit_poly_surf(&Q.m, nullptr, p->reference + 1, &fit, &rms);
  if (!err) err = mt_subtract_fit(&P.m, &P.m.window, &fit, -(1 << 26), (1 << 26) - 1);
  if (err) return err;
  slice* profiles[2] = {profile1, profile2};
  const int32_t starts[2] = {x1, x2};
  int32_t jumps[2];
  for (int k = 0; k < 2; ++k) {
    // The column drifts with the angle over the remaining rows: from column 100 with 500 rows left
    // and angle 0.01, the line ends at column 95.
    const int32_t end = int32_t(starts[k] + (v.h - c) * std::tan(-p->angle) + 0.5);
    err = draw_profile(&P.m, starts[k], c, end, v.h, profiles[k]);
    if (err) return err;
    jumps[k] = highest_of_first(profiles[k], p->b);
  }
  result->ski_jump1 = jumps[0];
  result->ski_jump2 = jumps[1];
  return 0;
}

int sm_glass_recession(slice* profile, const coreGlassParms* p, coreGlassResult* result) {
  const int32_t n = profile->count;
  slice_pt* z = profile->items;
  // l and m bound the valid points of the first half, k and q those of the second. q lies one
  // point before the last valid one.
  int32_t l = -1, m = -1, k = -1, q = -1;
  for (int32_t i = 0; i < n && l < 0; ++i)
    if (dm_valid(z[i].z)) l = i;
  for (int32_t i = std::min(n / 2, n - 1); i > l && m < 0; --i)
    if (dm_valid(z[i].z)) m = i;
  for (int32_t i = n / 2; i < n && k < 0; ++i)
    if (dm_valid(z[i].z)) k = i;
  for (int32_t i = n - 1; k >= 0 && i > k && q < 0; --i)
    if (dm_valid(z[i].z)) q = i - 1;
  if (l < 0 || m < 0 || k < 0 || q < 0) return SLIDER_NO_SEGMENTS;
  const int32_t t1 = int32_t(p->edge_fraction / 2 * float(m - l) + 0.5f);
  const int32_t t2 = int32_t(p->edge_fraction / 2 * float(q - k) + 0.5f);
  struct Zone {
    int32_t lo, hi;
  };
  const bool right = p->core_rail == 1;
  // The peak is sought at the core rail's inner edge, the reference on the other rail with both
  // ends trimmed, and the lowest point on the trimmed core rail.
  const Zone peak = right ? Zone{k, k + t2} : Zone{m - t1, m};
  const Zone left_trim{l + t1, m - t1}, right_trim{k + t2, q - t2};
  const Zone ref = right ? left_trim : right_trim;
  const Zone low = right ? right_trim : left_trim;
  const int32_t origin = right ? k : l;
  int32_t c = -1, f = 0;
  for (int32_t i = std::max(peak.lo, 0); i <= peak.hi && i < n; ++i)
    if (dm_valid(z[i].z) && (c < 0 || z[i].z > f)) c = i, f = z[i].z;
  int32_t g = 0;
  double si = 0, sz = 0;
  for (int32_t i = std::max(ref.lo, 0); i <= ref.hi && i < n; ++i)
    if (dm_valid(z[i].z)) ++g, si += i, sz += z[i].z;
  if (c < 0 || g < 6) return SLIDER_NO_RAILS;
  const float ibar = float(si / g), zbar = float(sz / g);
  // The line runs through the peak and the centroid of the reference points; closer than 6 points
  // apart, they are rejected as a base for its slope.
  if (std::fabs(ibar - float(c)) < 6) return SLIDER_NO_RAILS;
  const float slope = (zbar - float(f)) / (ibar - float(c));
  // Levels the caller's profile in place, which brings the peak to about 0, so the lowest value
  // found below is a depth relative to that line. The change remains even if the search below
  // fails.
  for (int32_t i = 0; i < n; ++i)
    if (dm_valid(z[i].z)) z[i].z -= u_round_half_away<int32_t>(float(f) + slope * float(i - c));
  int32_t gi = -1;
  for (int32_t i = std::max(low.lo, 0); i <= low.hi && i < n; ++i)
    if (dm_valid(z[i].z) && (gi < 0 || z[i].z < z[gi].z)) gi = i;
  if (gi < 0) return SLIDER_NO_SEGMENTS;
  result->glass_recession = z[gi].z;
  result->glass_index = gi;
  // Counted from the first valid point of the core rail's half: k on the right, l on the left.
  result->glass_location = gi - origin;
  return 0;
}

int sm_core_recession(const slice* profile, const coreGlassParms* p, coreGlassResult* result) {
  if (p->core_nominal < 0) return SLIDER_BAD_CORE_LOCATION;
  // A tolerance below the nominal distance keeps the whole search range on the inner side of the
  // rail's outer end s. A nominal distance of 0 therefore always fails here.
  if (p->core_tolerance < 0 || p->core_tolerance >= p->core_nominal) return SLIDER_BAD_CORE_TOLERANCE;
  const int32_t n = profile->count;
  const slice_pt* z = profile->items;
  const bool right = p->core_rail == 1;
  int32_t s = -1;
  if (!right) {
    for (int32_t i = 0; i < n / 2 && s < 0; ++i)
      if (dm_valid(z[i].z)) s = i;
  } else {
    for (int32_t i = n - 1; i >= n / 2 && s < 0; --i)
      if (dm_valid(z[i].z)) s = i;
  }
  if (s < 0) return ERR_NOT_ENOUGH_DATA;
  // The nominal distance leads inwards from the outer end: s = 5, nominal 40 and tolerance 10
  // search points 35 to 55.
  const int32_t centre = right ? s - p->core_nominal : s + p->core_nominal;
  // The search keeps both neighbours of every candidate inside the profile.
  const int32_t lo = std::max(centre - p->core_tolerance, 1), hi = std::min(centre + p->core_tolerance, n - 2);
  int32_t best = -1;
  int64_t sharpest = 0;
  for (int32_t i = lo; i <= hi; ++i) {
    if (!dm_valid(z[i - 1].z) || !dm_valid(z[i].z) || !dm_valid(z[i + 1].z)) continue;
    if (!(z[i].z > z[i - 1].z && z[i].z > z[i + 1].z)) continue;
    // The candidate with the largest sum of drops to its two neighbours wins, not the highest one:
    // heights 10, 14, 11 score 4 + 3 = 7. On a tie the first stays.
    const int64_t sharp = (int64_t(z[i].z) - z[i - 1].z) + (int64_t(z[i].z) - z[i + 1].z);
    if (best < 0 || sharp > sharpest) best = i, sharpest = sharp;
  }
  // Finding no peak is not an error. Locations on the right rail are negative, so core_index of -1
  // is the clear sign that none was found.
  result->core_recession = best < 0 ? kNoData : z[best].z;
  result->core_location = best < 0 ? -1 : best - s;
  result->core_index = best;
  return 0;
}

int mt_core_glass_recession(const datamat* m, slice* profile, const coreGlassParms* p, coreGlassResult* result) {
  DataOwner P;
  int err = dm_clone(m, &P.m);
  if (!err) err = u_fit_remove(&P.m, 1, nullptr);
  if (err) return err;
  const View v(&P.m);
  const RailStart rs = find_rail_start(v, v.h - 1);
  if (rs.rail_row < 0) return SLIDER_NO_RAILS;
  // Zero or negative, since the first data row never lies after the rail row; the ski jump gives
  // the same distance as positive.
  result->end_offset_error = rs.data_row - rs.rail_row;
  const int32_t c = rs.rail_row + p->end_offset;
  if (c < 0) return SLIDER_BAD_END_OFFSET;
  int32_t x0 = 0;
  while (x0 < v.w && !v.ok(rs.rail_row, x0)) ++x0;
  // e is the row at column 0 of a line that passes row c at column x0: with angle 0.02, x0 = 50
  // and c = 100, e is 99 and column 500 lies on row 109.
  const double e = c - p->angle * x0;
  // The profile is read from the levelled copy: the glass peak and the core are found on the
  // rails, not on their tilt.
  err = draw_profile(&P.m, 0, int32_t(e), v.w, int32_t(p->angle * v.w + e), profile);
  if (err) return err;
  err = sm_glass_recession(profile, p, result);
  if (!err) err = sm_core_recession(profile, p, result);
  return err;
}
