/*
 * Finds the rectangle by shrinking the data in stages: valid points to boundary points, to a
 * convex hull, to a circular vertex list that the rectangle search walks. The two mean functions
 * then take that rectangle with the same map and share mean_chord, which differs between them only
 * in the direction it measures. Corners are relative to the window, so the map's window must not
 * move between the two steps.
 */
#include "analysis/wavelength_tuning/min_encl_rect.h"

#include <algorithm>
#include <cmath>

#include "analysis/kernels/convex_hull.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/profile/line_slice.h"
#include "core/record_owner.h"

int mt_min_encl_rect(const datamat* m, minRectInfo* out) {
  if (!m || !m->matrix) return ERR_NO_DATA;
  if (!out) return ERR_BAD_PARAM;
  const int64_t points = int64_t(m->window.width) * m->window.height;
  if (points < 4) return ERR_NOT_ENOUGH_DATA;
  int64_t valid = 0;
  for (int64_t i = 0; i < points; ++i) valid += dm_valid(m->matrix[i]);
  if (valid < 4) return ERR_PARAM_OUT_OF_RANGE;
  // Boundary points, then (room for one more) the hull, then its linked vertices.
  flt_pnt2* boundary = static_cast<flt_pnt2*>(dm_alloc(size_t(points) * sizeof(flt_pnt2)));
  if (!boundary) return ERR_NO_MEM;
  const int32_t n = mt_boundary_points(m, boundary);
  flt_pnt2* hull = static_cast<flt_pnt2*>(dm_alloc((size_t(n) + 1) * sizeof(flt_pnt2)));
  if (!hull) {
    dm_free(boundary);
    return ERR_NO_MEM;
  }
  const int32_t h = mt_convex_hull(boundary, n, hull);
  dm_free(boundary);
  int err = 0;
  if (h <= 3) {
    err = ERR_TOO_FEW_HULL_POINTS;
  } else {
    u_reverse_tail(hull, h);
    hullVertex* list = static_cast<hullVertex*>(dm_alloc(size_t(h) * sizeof(hullVertex)));
    if (!list) {
      err = ERR_NO_MEM;
    } else {
      // The vertices form a ring: with h = 4, vertex 0 links to 1 and 3, and vertex 3 to 0 and 2.
      // Adding h - 1 instead of subtracting 1 keeps the index from going negative.
      for (int32_t i = 0; i < h; ++i)
        list[i] = {hull[i].x, hull[i].y, &list[(i + 1) % h], &list[(i + h - 1) % h]};
      err = mt_min_area_rect_of_hull(list, out);
      dm_free(list);
    }
  }
  dm_free(hull);
  return err;
}

namespace {

int mean_chord(const datamat* m, const minRectInfo* r, bool across_minor, double* mean) {
  if (!m || !m->matrix) return ERR_NO_DATA;
  if (!r || !mean) return ERR_BAD_PARAM;
  // Corners in the map's own pixels; lines run off the window freely (their points there hold no data).
  int px[4], py[4];
  for (int k = 0; k < 4; ++k) {
    px[k] = int(std::lround(r->corners[k].x)) + m->window.x;
    py[k] = int(std::lround(r->corners[k].y)) + m->window.y;
  }
  const flt_pnt2* c = r->corners;
  const double d01 = std::hypot(c[1].x - c[0].x, c[1].y - c[0].y) + 1;
  const double d03 = std::hypot(c[3].x - c[0].x, c[3].y - c[0].y) + 1;
  // The guide sides A and B run along the measured direction; chords cross between them.
  const bool along03 = across_minor ? d01 <= d03 : d01 > d03;
  // Both guides run the same way, 0 to 3 with 1 to 2, or 0 to 1 with 3 to 2, so points of equal
  // index face each other. For the shorter direction with d01 = 11 and d03 = 41, the guides are
  // the 41-long sides and the chords run along 0-1. On a tie the two callers still pick different
  // directions.
  const int a0 = 0, a1 = along03 ? 3 : 1, b0 = along03 ? 1 : 3, b1 = 2;
  // No line between two points of the rectangle is longer than two adjacent sides together, so one
  // size serves guides and chords.
  const int32_t room = int32_t(d01 + d03) + 2;
  SliceOwner a, b, chord;
  if (int err = a.alloc(room)) return err;
  if (int err = b.alloc(room)) return err;
  if (int err = chord.alloc(room)) return err;
  int first = 0, lastA = 0, lastB = 0;
  a.a.capacity = b.a.capacity = room;
  mt_line_slice(m, px[a0], py[a0], px[a1], py[a1], &a.a, &first, &lastA);
  mt_line_slice(m, px[b0], py[b0], px[b1], py[b1], &b.a, &first, &lastB);
  const double half = (across_minor ? r->min_length : r->max_length) / 2;
  double sum = 0;
  int32_t counted = 0;
  // Rounded corners can give the guides different point counts; the surplus of the longer one is
  // ignored.
  const int32_t n = std::min(a.a.count, b.a.count);
  for (int32_t k = 0; k < n; ++k) {
    chord.a.capacity = room;
    int last = 0;
    mt_line_slice(m, a.a.items[k].x, a.a.items[k].y, b.a.items[k].x, b.a.items[k].y, &chord.a, &first, &last);
    if (first < 0) continue;
    int q = -1, p = -1;
    for (int i = first; i <= last && q < 0; ++i)
      if (dm_valid(chord.a.items[i].z)) q = i;
    for (int i = last; i >= first && p < 0; --i)
      if (dm_valid(chord.a.items[i].z)) p = i;
    // Skips chords with no valid point or just one. Holes between q and p do not shorten a chord.
    if (q < 0 || q >= p) continue;
    const double length = std::hypot(double(chord.a.items[p].x - chord.a.items[q].x),
                                     double(chord.a.items[p].y - chord.a.items[q].y)) + 1;
    // Keeps short chords near the ends of the data from pulling the mean down: with a side of 40,
    // a chord of 20 is dropped and one of 21 counts.
    if (length > half) {
      sum += length;
      ++counted;
    }
  }
  // The return is 0 even when no chord counted, so a caller must preset the mean to notice that
  // case.
  if (counted) *mean = sum / counted;
  return 0;
}

}  // namespace

int mt_min_encl_rect_min_mean(const datamat* m, const minRectInfo* r, double* mean) {
  return mean_chord(m, r, true, mean);
}
int mt_min_encl_rect_maj_mean(const datamat* m, const minRectInfo* r, double* mean) {
  return mean_chord(m, r, false, mean);
}
