/*
 * Measures the length, width and orientation of labelled regions and stores them in the matching
 * peak or valley records. The farthest pair of a region's boundary points gives length and angle,
 * and the spread of those points across that pair gives the width; regions of a single row or
 * column take fixed values instead. Records are found by bounding box, not by index, so both lists
 * must come from the same map. Regions are finished one at a time, so an error or abort leaves the
 * earlier records filled in.
 */
#include "analysis/texture/regions/region_shapes.h"

#include <cfloat>
#include <cmath>
#include <numbers>

#include "analysis/texture/regions/peak_valley_region.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"
#include "core/system/timer.h"
#include "core/window.h"

// Only neighbours without a region make a point part of the boundary; touching another region does
// not. Points are listed row by row, and count is set only on success.
int pv_region_boundary(int32_t width, int32_t height, int16_t* const* rows, int16_t id, pt16s* out,
                       int32_t capacity, int32_t* count) {
  if (!rows || !out || !count || width <= 0 || height <= 0) return ERR_BAD_PARAM;
  int32_t n = 0;
  for (int32_t y = 0; y < height; ++y) {
    const int16_t* r = rows[y];
    for (int32_t x = 0; x < width; ++x) {
      if (r[x] != id) continue;
      // Has to be known first, because the neighbour lookups below would leave the rows at the
      // window's edge.
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      if (!edge && r[x - 1] != kNoRegion && r[x + 1] != kNoRegion && rows[y - 1][x] != kNoRegion &&
          rows[y + 1][x] != kNoRegion)
        continue;
      if (n == capacity) return ERR_BAD_PARAM;
      out[n++] = {int16_t(x), int16_t(y)};
    }
  }
  *count = n;
  return 0;
}

// Compares all pairs, so the work grows with the square of n: 1000 points take 499500 comparisons.
// Among equal distances the first pair found stays.
int u_point_diameter(const pt16s* pts, int32_t n, int32_t* i_out, int32_t* j_out) {
  if (!pts || !i_out || !j_out || n < 2) return ERR_BAD_PARAM;
  int32_t bi = 0, bj = 1;
  int64_t best = -1;
  for (int32_t i = 0; i < n - 1; ++i) {
    // Polled once per outer point, so a long search can be aborted without a check for each pair.
    if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
    const int32_t xi = pts[i].x, yi = pts[i].y;
    for (int32_t j = i + 1; j < n; ++j) {
      const int64_t dx = pts[j].x - xi, dy = pts[j].y - yi, d = dx * dx + dy * dy;
      if (d > best) {
        best = d;
        bi = i;
        bj = j;
      }
    }
  }
  *i_out = bi;
  *j_out = bj;
  return 0;
}

int u_point_width(const pt16s* pts, int32_t n, int32_t i, int32_t j, int32_t* kmax, int32_t* kmin, double* width) {
  if (!pts || !kmax || !kmin || !width || n < 2 || i < 0 || j < 0 || i >= n || j >= n) return ERR_BAD_PARAM;
  // phi is the direction perpendicular to the line from i to j. With i at (0,0) and j at (4,0) it
  // is -90 degrees, so a point at (2,3) projects to -3 while i and j stay near 0, and the width is
  // 3.
  const double phi = std::atan2(double(pts[j].y) - pts[i].y, double(pts[j].x) - pts[i].x) - std::numbers::pi / 2;
  const double s = std::sin(phi), c = std::cos(phi);
  double most = -DBL_MAX, least = DBL_MAX;
  int32_t at_most = 0, at_least = 0;
  for (int32_t k = 0; k < n; ++k) {
    const double p = (double(pts[k].y) - pts[i].y) * s + (double(pts[k].x) - pts[i].x) * c;
    if (p > most) {
      most = p;
      at_most = k;
    }
    if (p < least) {
      least = p;
      at_least = k;
    }
  }
  if (most == 0 && least == 0) return ERR_CANT_CALCULATE;
  *kmax = at_most;
  *kmin = at_least;
  *width = most - least;
  return 0;
}

namespace {

constexpr double kDegreesPerRadian = 57.2957795131;

// Row table and boundary buffer, grown only when a larger region comes.
struct ShapeBuffers {
  int16_t** rows = nullptr;
  int32_t row_cap = 0;
  pt16s* points = nullptr;
  int32_t point_cap = 0;
  ~ShapeBuffers() {
    if (rows) dm_free(rows);
    if (points) dm_free(points);
  }
  template <typename T>
  static bool grow(T*& p, int32_t& cap, int32_t need) {
    if (need <= cap) return true;
    void* q = dm_realloc(p, size_t(need) * sizeof(T));
    // Pointer and capacity change only on success, so the destructor still frees the old block
    // after a failure.
    if (!q) return false;
    p = static_cast<T*>(q);
    cap = need;
    return true;
  }
};

struct Shape {
  double length, width, angle;
};

// Length, width and angle of one region of more than one row and column.
int measure(const shortmat* regions, const regionInfo& r, const windowInfo& box, ShapeBuffers& buf, Shape* out) {
  // Boundary points can be no more than the points of the box.
  const int32_t cap = int32_t(std::min<int64_t>(int64_t(box.width) * box.height, int64_t(INT32_MAX)));
  if (!buf.grow(buf.rows, buf.row_cap, box.height) || !buf.grow(buf.points, buf.point_cap, cap)) return ERR_NO_MEM;
  mt_get_short_rows(regions, &box, buf.rows);
  int32_t n = 0;
  int err = pv_region_boundary(box.width, box.height, buf.rows, int16_t(r.region), buf.points, cap, &n);
  if (err) return err;
  int32_t i, j;
  if ((err = u_point_diameter(buf.points, n, &i, &j))) return err;
  // From the point with the smaller x to the other (for equal x, from the first to the second).
  const pt16s& a = buf.points[buf.points[j].x < buf.points[i].x ? j : i];
  const pt16s& b = buf.points[buf.points[j].x < buf.points[i].x ? i : j];
  const double dx = b.x - a.x, dy = b.y - a.y;
  out->length = std::sqrt(dx * dx + dy * dy);
  // dx is never negative, which keeps the angle within -90 to 90. For a pair in one column the row
  // order of the points puts the larger y second, which gives +90.
  out->angle = std::atan2(dy, dx) * kDegreesPerRadian;
  // The angle is kept as a float, and a pair in one column gives exactly 90 there.
  if (float(out->angle) == 90.0f) {
    // The farthest pair lies in one column, so the number of columns in the box serves as the
    // width and no projection is needed.
    out->width = box.width;
    return 0;
  }
  int32_t kmax, kmin;
  err = u_point_width(buf.points, n, i, j, &kmax, &kmin, &out->width);
  return err == ERR_CANT_CALCULATE ? ERR_INTERNAL_TB : err;
}

}  // namespace

int pv_region_shapes(const shortmat* regions, const regionList* list, pvRegionList* records) {
  if (!regions || !regions->matrix || !list || !records || (list->count && !list->items) ||
      (records->count && !records->items) || uint32_t(list->count) != records->count || list->count < 0)
    return ERR_BAD_PARAM;
  const windowInfo& mw = regions->window;
  ShapeBuffers buf;
  for (int32_t k = 0; k < list->count; ++k) {
    const regionInfo& r = list->items[k];
    const int32_t span = int32_t(r.xmax) - r.xmin, bh = int32_t(r.ymax) - r.ymin + 1;
    // The upper bound keeps span + 1 within the int16_t width of the box built below.
    if (span < 0 || span > 32766 || bh <= 0) return ERR_INTERNAL_TB;
    Shape s;
    if (r.xmin == r.xmax) {
      s = {double(r.npoints), 1.0, 90.0};
      // A single point has no orientation, so its angle is drawn at random: a draw of 0 gives -90,
      // and 32767 would give 90.
      if (r.ymin == r.ymax) s = {1.0, 1.0, u_rand15() / 32767.0 * 180.0 - 90.0};
    } else if (r.ymin == r.ymax) {
      s = {double(r.npoints), 1.0, 0.0};
    } else {
      const windowInfo box = {r.xmin, r.ymin, int16_t(span + 1), int16_t(bh)};
      if (!wn_inside(&box, &mw)) return ERR_INTERNAL_TB;
      if (int err = measure(regions, r, box, buf, &s)) return err;
    }
    // The record of this region: its box relative to the region map's window.
    const int32_t x0 = r.xmin - mw.x, x1 = r.xmax - mw.x, y0 = r.ymin - mw.y, y1 = r.ymax - mw.y;
    pvRegionInfo* rec = nullptr;
    for (uint32_t q = 0; q < records->count && !rec; ++q) {
      pvRegionInfo& c = records->items[q];
      if (c.xmin == x0 && c.xmax == x1 && c.ymin == y0 && c.ymax == y1) rec = &c;
    }
    if (!rec) return ERR_INTERNAL_TB;
    rec->max_ext = float(s.length);
    rec->min_ext = float(s.width);
    rec->aspect = float(s.length / s.width);
    rec->angle = float(s.angle);
    if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  }
  return 0;
}
