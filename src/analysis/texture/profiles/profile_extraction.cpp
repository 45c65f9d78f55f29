/*
 * Cuts profiles out of height maps and one frame-buffer bucket, then measures, joins or converts
 * those profiles. The map samplers build a table of row pointers, turn absolute positions into
 * window-relative ones and leave points outside the window without data. The wide samplers lay a
 * short interpolated cross-section over each profile point and reduce it to one mean. The centre
 * search runs the plain circle sampler once per candidate centre and compares the results. The map
 * samplers take the number of points, and circles also their angular step, from the count already
 * set in the slice, so it and its storage must be ready before the call.
 */
#include "analysis/texture/profiles/profile_extraction.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "analysis/kernels/resampling.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_loops.h"
#include "core/numeric/numeric_util.h"
#include "core/profile/line_slice.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/row_access.h"

namespace {


// Row pointers of the map's own window through the allocation hooks.
struct MapRows {
  mt_loops::Scratch<int32_t*> table;
  // An empty window still asks for one entry. That entry is never read, because inside() rejects
  // every position when the width or height is 0.
  explicit MapRows(const datamat* m) : table(m->window.height > 0 ? m->window.height : 1) {
    if (table.p && m->window.height > 0) mt_get_data_rows(m, nullptr, table.p);
  }
};

// Fractional positions stop at the centre of the last pixel: in a window 100 wide, x = 99.0 passes
// and 99.2 fails. mt_interp_at relies on this test, as it applies no bounds of its own.
bool inside(double x, double y, const windowInfo& w) { return x >= 0 && y >= 0 && x <= w.width - 1 && y <= w.height - 1; }

// The value of a cross-section: the truncated mean of its samples with data when more than half
// of them have data and more than one sample fell inside the window.
int32_t cross_section_value(const slice& c, int first, int last, bool* counted) {
  *counted = false;
  // Equal indices mean that no sample fell inside the window (both -1) or that just one did.
  if (first == last) return kNoData;
  int64_t sum = 0, k = 0;
  for (int32_t i = 0; i < c.count; ++i)
    if (c.items[i].z < kNoDataMin) {
      sum += c.items[i].z;
      ++k;
    }
  // Samples outside the window hold no-data and so count against the majority: of 5 samples, (5 -
  // 1) / 2 = 2, so at least 3 need data.
  if (k <= (c.count - 1) / 2) return kNoData;
  *counted = true;
  return int32_t(sum / k);
}

// Calls x_of once per converted point in ascending order, which the polyline converter needs for
// its running length. When the destination is longer than the source, its surplus points keep
// their old contents and its count is not reduced.
template <typename X>
void convert(const slice* s, flt_pnt2_ary* out, const char* name, X x_of) {
  int32_t n = s->count;
  if (out->count != s->count) {
    tb_printf("%s: array lengths not matched\n", name);
    n = out->count < n ? out->count : n;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = s->items[i].z;
    out->items[i] = {float(x_of(i)), v < kNoDataMin ? float(v) : kNoFloat};
  }
}

}  // namespace

void mt_fb_line_slice(const fbmat* f, int bucket, int x1, int y1, int x2, int y2, slice* out, int* first,
                      int* last) {
  *first = *last = -1;
  const windowInfo& w = f->window;
  mt_loops::Scratch<void*> rows(w.height > 0 ? w.height : 1);
  if (!rows.p) {
    // Without a row table the profile is emptied, and both indices stay at -1.
    out->count = 0;
    return;
  }
  if (w.height > 0) mt_get_fb_rows(f, nullptr, bucket, rows.p);
  // Reading through uint8_t keeps bucket values above 127 positive.
  slice_along_line(w, x1, y1, x2, y2, out, first, last,
                   [&rows](int row, int col) { return int32_t(static_cast<const uint8_t*>(rows.p[row])[col]); });
}

int32_t mt_interp_at(double x, double y, const int32_t* const* rows) {
  // The callers keep the position inside their window, so the resampling kernel's own bounds
  // never bind here.
  static constexpr windowInfo kAnyWindow{0, 0, INT16_MAX, INT16_MAX};
  int32_t v = kNoData;
  mt_bilinear_at(rows, x, y, &kAnyWindow, &v);
  return v;
}

void mt_circle_slice(const datamat* m, double cx, double cy, double radius, slice* s) {
  const windowInfo& w = m->window;
  if (cx == HUGE_VAL) cx = w.x + w.width / 2;
  if (cy == HUGE_VAL) cy = w.y + w.height / 2;
  MapRows rows(m);
  const int32_t n = s->count;
  const double step = 2 * std::numbers::pi / n;
  double a = 0;
  // Rows grow downwards, so a falling angle climbs first: 4 points lie right, above, left and
  // below the centre. The first point is not repeated at the end.
  for (int32_t i = 0; i < n; ++i, a -= step) {
    const double px = cx - w.x + radius * std::cos(a), py = cy - w.y + radius * std::sin(a);
    slice_pt& p = s->items[i];
    // The stored position is rounded to a pixel, but the value is interpolated at the exact
    // position. Points outside the window still get their position.
    p = {u_round_half_away<int32_t>(px), u_round_half_away<int32_t>(py), kNoData};
    if (rows.table.p && inside(px, py, w)) p.z = mt_interp_at(px, py, rows.table.p);
  }
}

namespace {

// The interpolated line slice over a row table of the map's window (null when none could be had:
// every sample without data).
void line_slice_rows(const windowInfo& w, const int32_t* const* rows, double x1, double y1, double x2, double y2,
                     slice* s, int* first, int* last) {
  *first = *last = -1;
  const int32_t n = s->count;
  for (int32_t i = 0; i < n; ++i) {
    // The span is divided last: i / (n - 1) taken first can fall a hair short of a whole pixel.
    const double x = n > 1 ? x1 + i * (x2 - x1) / (n - 1) : x1, y = n > 1 ? y1 + i * (y2 - y1) / (n - 1) : y1;
    slice_pt& p = s->items[i];
    // Positions are truncated to whole pixels here, while the value below belongs to the
    // fractional position.
    p = {int32_t(x), int32_t(y), kNoData};
    if (rows && inside(x - w.x, y - w.y, w)) {
      p.z = mt_interp_at(x - w.x, y - w.y, rows);
      // first and last mark samples inside the window, whether or not the interpolation found data
      // there.
      if (*first < 0) *first = i;
      *last = i;
    }
  }
}

}  // namespace

void mt_interp_line_slice(const datamat* m, double x1, double y1, double x2, double y2, slice* s, int* first,
                          int* last) {
  MapRows rows(m);
  line_slice_rows(m->window, rows.table.p, x1, y1, x2, y2, s, first, last);
}

void mt_wide_line_slice(const datamat* m, int x1, int y1, int x2, int y2, double width, slice* s, int* first,
                        int* last) {
  *first = *last = -1;
  const double h = (width - 1) / 2;
  // The count is odd, so one sample lies on the line itself. Width 5 gives h = 2 and 5 samples one
  // pixel apart; width 4 gives h = 1.5 and 5 samples 0.75 apart.
  const int32_t samples = 2 * int32_t(std::ceil(h)) + 1;
  const int dx = x2 - x1, dy = y2 - y1;
  const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  if (dx == 0 && dy == 0) {  // no direction: nothing to sample across
    for (int32_t i = 0; i < s->count; ++i) s->items[i] = {x1, y1, kNoData};
    return;
  }
  const double theta = std::atan2(std::abs(dy), std::abs(dx));
  double step_x, step_y;
  // The longer axis advances one pixel per sample. The end point sets only the direction, and the
  // count decides how far the profile runs: for a line of 10 by 5 pixels the step is (1, 0.5), and
  // 11 points reach the end.
  if (std::abs(dx) >= std::abs(dy)) {
    step_x = sx;
    step_y = double(std::abs(dy)) / std::abs(dx) * sy;
  } else {
    step_y = sy;
    step_x = double(std::abs(dx)) / std::abs(dy) * sx;
  }
  SliceOwner cross;
  if (samples > 0 && cross.alloc(samples)) return;
  // theta comes from absolute lengths, so sx and sy restore the quadrant and keep the offset (ox,
  // -oy) perpendicular to the line. A line running right has theta 0, and its cross-sections run
  // from y - h to y + h.
  const double ox = h * sx * std::sin(theta), oy = h * sy * std::cos(theta);
  // One row table serves every cross-section: building it per sample costs the map's height each.
  MapRows rows(m);
  double a = x1, b = y1;
  for (int32_t i = 0; i < s->count; ++i, a += step_x, b += step_y) {
    int cf, cl;
    line_slice_rows(m->window, rows.table.p, a + ox, b - oy, a - ox, b + oy, &cross.a, &cf, &cl);
    bool counted;
    s->items[i] = {int32_t(a), int32_t(b), cross_section_value(cross.a, cf, cl, &counted)};
    // Here first and last mark samples that got a mean, a stricter test than the plain
    // interpolated line, where lying inside the window is enough.
    if (counted) {
      if (*first < 0) *first = i;
      *last = i;
    }
  }
}

void mt_wide_circle_slice(const datamat* m, double cx, double cy, double radius, double width, slice* s) {
  const windowInfo& w = m->window;
  if (cx == HUGE_VAL) cx = w.x + w.width / 2;
  if (cy == HUGE_VAL) cy = w.y + w.height / 2;
  const double h = (width - 1) / 2;
  const int32_t samples = 2 * int32_t(std::ceil(h)) + 1;
  SliceOwner cross;
  if (samples > 0 && cross.alloc(samples)) return;
  MapRows rows(m);
  const int32_t n = s->count;
  const double step = 2 * std::numbers::pi / n;
  double a = 0;
  for (int32_t i = 0; i < n; ++i, a -= step) {
    const double c = std::cos(a), sn = std::sin(a);
    const int32_t px = int32_t(cx - w.x + radius * c), py = int32_t(cy - w.y + radius * sn);
    slice_pt& p = s->items[i];
    p = {px, py, kNoData};
    // The middle of the cross-section decides: when it lies outside the window the point stays
    // without data, even if part of the cross-section would reach inside.
    if (px < 0 || py < 0 || px >= w.width || py >= w.height) continue;
    int cf, cl;
    // The cross-section runs along the radius from radius - h to radius + h. It is given in
    // absolute coordinates because line_slice_rows subtracts the window origin itself, unlike px
    // and py above.
    line_slice_rows(w, rows.table.p, cx + (radius - h) * c, cy + (radius - h) * sn, cx + (radius + h) * c,
                    cy + (radius + h) * sn, &cross.a, &cf, &cl);
    bool counted;
    p.z = cross_section_value(cross.a, cf, cl, &counted);
  }
}

// Scores each candidate by the peak-to-valley of its circle and keeps the smallest. pv and valid
// are written only on success.
int mt_find_circle_center(const datamat* m, int percent, double radius, double* cx, double* cy, int* pv,
                          int* valid) {
  *cx = *cy = HUGE_VAL;
  // About one sample per pixel of circumference: radius 10 gives 62 points.
  const int32_t n = int32_t(2 * std::numbers::pi * radius);
  if (n <= 0) return ERR_NOT_ENOUGH_DATA;
  SliceOwner circle;
  if (n > 0 && circle.alloc(n)) return ERR_NO_MEM;
  bool found = false;
  double bx = 0, by = 0;
  int32_t best_pv = 0, best_n = 0;
  auto candidate = [&](double x, double y) {
    mt_circle_slice(m, x, y, radius, &circle.a);
    sm_set_arc_positions(uint32_t(radius), &circle.a);
    int32_t k;
    sm_count_valid(&circle.a, &k);
    // Integer division rounds the limit down: with 62 points and 80 percent it is 49, so 50 valid
    // points are needed.
    if (!(int64_t(k) > int64_t(n) * percent / 100)) return;
    peakvalInfo p;
    if (pv_peakval_1d(&circle.a, &p)) return;
    // On a tie the earlier candidate stays, so the scan order decides between equal centres.
    if (found && p.pv >= best_pv) return;
    found = true;
    bx = x;
    by = y;
    best_pv = p.pv;
    best_n = k;
  };
  const windowInfo& w = m->window;
  const int x0 = w.x + w.width / 2, y0 = w.y + w.height / 2;
  for (int oy = -3; oy <= 3; ++oy)
    for (int ox = -3; ox <= 3; ++ox) candidate(x0 + ox, y0 + oy);
  if (!found) return ERR_NOT_ENOUGH_DATA;
  // The steps 0.5, 0.25, 0.125 and 0.0625 are exact in binary, so exactly four rounds run. Each
  // can move the centre by two steps per axis, 1.875 pixels in total.
  for (double step = 0.5; step >= 0.0625; step /= 2) {
    // candidate() moves bx and by as soon as it finds a better circle. The round's centre is
    // copied first so that its grid does not shift while being scanned.
    const double sx = bx, sy = by;
    for (int oy = -2; oy <= 2; ++oy)
      for (int ox = -2; ox <= 2; ++ox) candidate(sx + ox * step, sy + oy * step);
  }
  *cx = bx;
  *cy = by;
  *pv = best_pv;
  *valid = best_n;
  return 0;
}

void sm_set_arc_positions(uint32_t radius, slice* s) {
  const int32_t n = s->count;
  for (int32_t i = 0; i < n; ++i) {
    // With radius 10 and 62 points, point 31 gets 31.4 + 0.5, truncated to 31. The pixel positions
    // held before are lost.
    s->items[i].x = int32_t(i * 2 * std::numbers::pi * radius / n + 0.5);
    s->items[i].y = 0;
  }
}

// An empty profile counts as neither horizontal nor vertical, and a single point as both.
bool sm_is_horizontal(const slice* s) {
  if (s->count < 1) return false;
  for (int32_t i = 1; i < s->count; ++i)
    if (s->items[i].y != s->items[0].y) return false;
  return true;
}

bool sm_is_vertical(const slice* s) {
  if (s->count < 1) return false;
  for (int32_t i = 1; i < s->count; ++i)
    if (s->items[i].x != s->items[0].x) return false;
  return true;
}

void sm_convert_slice(const slice* s, flt_pnt2_ary* out) {
  const slice_pt* p = s->items;
  // This is the straight distance from the first point, not the length along the path, so it suits
  // straight profiles only.
  convert(s, out, "sm_convert_slice",
          [&](int32_t i) { return std::hypot(double(p[i].x) - p[0].x, double(p[i].y) - p[0].y); });
}

void sm_convert_poly_slice(const slice* s, flt_pnt2_ary* out, const int_pnt2* vertices, int n_vertices) {
  const slice_pt* p = s->items;
  if (n_vertices <= 1) {
    convert(s, out, "sm_convert_poly_slice",
            [&](int32_t i) { return std::hypot(double(p[i].x) - p[0].x, double(p[i].y) - p[0].y); });
    return;
  }
  // The length starts at the profile's first point; vertices[0] is never read and is taken to be
  // that point.
  double done = 0, bx = p ? p[0].x : 0, by = p ? p[0].y : 0;
  int next = 1;
  convert(s, out, "sm_convert_poly_slice", [&](int32_t i) {
    const double d = std::hypot(p[i].x - bx, p[i].y - by);
    const double x = done + d;
    // A corner counts as passed only when a profile point hits it exactly; until then distances
    // are measured from the previous corner. With corners (0,0), (3,0), (3,4), the point (3,0)
    // gets 3 and (3,4) gets 3 + 4 = 7.
    if (next < n_vertices && p[i].x == vertices[next].x && p[i].y == vertices[next].y) {
      done += d;
      bx = vertices[next].x;
      by = vertices[next].y;
      ++next;
    }
    return x;
  });
}

void sm_convert_linear_x_slice(const slice* s, flt_pnt2_ary* out, int offset) {
  convert(s, out, "sm_convert_linear_x_slice", [&](int32_t i) { return s->items[i].x - offset; });
}

void sm_convert_linear_y_slice(const slice* s, flt_pnt2_ary* out, int offset) {
  convert(s, out, "sm_convert_linear_y_slice", [&](int32_t i) { return s->items[i].y - offset; });
}

int sm_append(const slice* src, slice* dst) {
  if (!src || !dst) return ERR_INVALID_PARAM;
  if (src->count <= 0) return 0;
  int32_t skip = 0;
  if (dst->count > 0) {
    const slice_pt& a = dst->items[dst->count - 1];
    // Only positions are compared. When they match, the destination's value is kept and the
    // source's is dropped.
    if (a.x == src->items[0].x && a.y == src->items[0].y) skip = 1;
  }
  const int32_t old = dst->count, add = src->count - skip;
  // The old points are saved and copied back, so the append does not depend on the resize
  // preserving them.
  mt_loops::Scratch<slice_pt> saved(old);
  if (old > 0) {
    if (!saved.p) return ERR_NO_MEM;
    std::memcpy(saved.p, dst->items, sizeof(slice_pt) * size_t(old));
  }
  if (int err = dm_resize_slice(dst, old + add, 1)) return err;
  if (old > 0) std::memcpy(dst->items, saved.p, sizeof(slice_pt) * size_t(old));
  std::memcpy(dst->items + old, src->items + skip, sizeof(slice_pt) * size_t(add));
  return 0;
}

void sm_radial_mean_profile(const datamat* m, int cx, int cy, slice* out, int n) {
  SliceOwner circle;
  // One buffer serves all radii. Without it, or with n not positive, every point still gets its
  // radius as x but no value.
  const bool allocated = n > 0 && !circle.alloc(n);
  for (int32_t j = 1; j <= out->count; ++j) {
    slice_pt& p = out->items[j - 1];
    p = {j, 0, kNoData};
    if (!allocated) continue;
    // The number of samples is the same for every radius, so spacing grows outwards: 360 samples
    // lie about 1.75 pixels apart at radius 100.
    mt_circle_slice(m, cx, cy, j, &circle.a);
    double mean;
    if (sm_mean(&circle.a, &mean) == 0) p.z = u_round_half_away<int32_t>(mean);
  }
}
