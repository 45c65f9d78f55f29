#include "core/map/matrix_rotate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <vector>

#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/map/matrix_flip.h"
#include "core/map/matrix_fill.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"
#include "core/window_split.h"

namespace {

constexpr double kDegPerRad = 57.2957795131;

// Floor and ceiling of values well within 64 bits, as std::floor and std::ceil give them, by a
// conversion instead of a library call per point.
inline __attribute__((always_inline)) double floor_of(double v) {
  const double t = double(int64_t(v));
  return t > v ? t - 1 : t;
}

// A coordinate within rounding of a whole pixel is taken as that pixel, so that the sampling of
// quarter angles outside the exact path reads single pixels rather than their neighbours. (The
// nearest whole number as the floor of v + 0.5: the same number wherever it is within 1e-9.)
inline __attribute__((always_inline)) double snap(double v) {
  const double r = floor_of(v + 0.5);
  return std::fabs(v - r) < 1e-9 ? r : v;
}

// The least-squares plane through the four pixels around (x, y) (window-relative), rounded half
// away from zero; no data outside the window or next to a point without data. Written without a
// branch on the values (their signs are as likely as not) and with one test of their validity.
inline __attribute__((always_inline)) int32_t plane_at(const datamat* s, double x, double y) {
  const windowInfo& w = s->window;
  if (!(x >= 0 && y >= 0 && x < w.width && y < w.height)) return kNoData;
  // Not negative: the truncation is the floor, and one more where it falls short the ceiling.
  const int64_t x0 = int64_t(x), y0 = int64_t(y);
  const int64_t x1 = x0 + (double(x0) < x), y1 = y0 + (double(y0) < y);
  if (!(x1 < w.width && y1 < w.height)) return kNoData;
  const int32_t* row0 = s->matrix + y0 * w.width;
  const int32_t* row1 = s->matrix + y1 * w.width;
  const int32_t f00 = row0[x0], f01 = row0[x1], f10 = row1[x0], f11 = row1[x1];
  if (std::max(std::max(f00, f01), std::max(f10, f11)) >= kNoDataMin) return kNoData;
  const double dx = x - double(x0) - 0.5, dy = y - double(y0) - 0.5;
  const double a = double(f00), b = double(f01), c = double(f10), d = double(f11);
  const double v = ((d + c - b - a) * dy + (d + b - c - a) * dx) * 0.5 + (a + b + c + d) / 4;
  const int64_t r = int64_t(v + std::copysign(0.5, v));  // |v| is below 2^34
  return r >= kNoDataMin || r < INT32_MIN ? kNoData : int32_t(r);
}

// The bounding window of the map's window turned about the centre.
windowInfo turned_bounds(const windowInfo& w, double cx, double cy, double theta) {
  windowInfo t = w;
  wn_rotate_bounds(&t, cx, cy, theta);
  return t;
}

bool on_half_grid(double v) { return std::fmod(v * 2, 1.0) == 0; }

using Sampler = int (*)(const datamat*, datamat*, double, double, double);

int rotate_by_angle(datamat* m, const windowInfo* limit, double* cxp, double* cyp, double angle, int flags,
                    Sampler sample) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  double a = std::fmod(angle, 360.0);
  if (a == 0 || a != a) return a == 0 ? 0 : ERR_INVALID_PARAM;
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;
  int rule = flags & MT_ROT_ANGLE_MASK;
  if (rule == MT_ROT_QUARTERS_ONLY) {
    if (std::fmod(a, 90.0) != 0) return ERR_INVALID_PARAM;
    rule = 0;
  }
  const int window_mode = flags & MT_ROT_WINDOW_MASK;
  const bool own_centre = window_mode >= 3;
  double cx = 0, cy = 0;
  const int centre_mode = own_centre ? MT_ROT_WINDOW_CENTRE : flags & MT_ROT_CENTRE_MASK;
  if (centre_mode == MT_ROT_DATA_CENTRE || centre_mode == MT_ROT_WINDOW_CENTRE) {
    if (centre_mode == MT_ROT_DATA_CENTRE) {
      int err = mt_data_center(m, &cx, &cy);
      if (err) return err;
    } else {
      wn_center_d(&m->window, &cx, &cy);
    }
    // Both coordinates whole or both halves, so that a quarter turn maps pixels onto pixels.
    if (rule != MT_ROT_AS_FOUND && std::fmod(cx, 1.0) != std::fmod(cy, 1.0))
      cx += std::fmod(cx, 1.0) == 0 ? -0.5 : 0.5;
  } else {
    if (!cxp || !cyp) return ERR_INVALID_PARAM;
    cx = *cxp;
    cy = *cyp;
  }
  const double theta = a / kDegPerRad;

  windowInfo win;
  if (window_mode <= 1) {
    win = limit ? *limit : m->window;
  } else if (window_mode == 2) {
    const windowInfo turned = turned_bounds(m->window, cx, cy, theta);
    if (wn_intersect(&turned, limit ? limit : &m->window, &win) != 0) return ERR_WINDOWS_DISJOINT;
  } else {
    win = turned_bounds(m->window, cx, cy, theta);
    if (limit) {
      if (win.width > limit->width) {
        win.x = int16_t(win.x + (win.width - limit->width) / 2);
        win.width = limit->width;
      }
      if (win.height > limit->height) {
        win.y = int16_t(win.y + (win.height - limit->height) / 2);
        win.height = limit->height;
      }
    }
  }

  datamat out;
  dm_init_data(&out);
  out.window = win;
  int err = dm_alloc_data(&out);
  if (err) return err;
  mt_fill(&out, kNoData);
  if (rule != MT_ROT_AS_FOUND && std::fmod(a, 90.0) == 0 && on_half_grid(cx) && on_half_grid(cy))
    err = mt_rotate_quarter_about(m, &out, cx, cy, int(a));
  else
    err = sample(m, &out, cx, cy, a);
  if (err) {
    dm_free_data(&out);
    return err;
  }
  if (window_mode == MT_ROT_TURNED_AT_ORIGIN) out.window.x = out.window.y = 0;
  dm_free_data(m);
  *m = out;
  if (cxp) *cxp = cx;
  if (cyp) *cyp = cy;
  return 0;
}

}  // namespace

int mt_rotate_quarter_about(const datamat* src, datamat* dst, double cx, double cy, int angle) {
  if (!src || !dst || !src->matrix || !dst->matrix) return ERR_INVALID_PARAM;
  if (!on_half_grid(cx) || !on_half_grid(cy)) return ERR_INVALID_PARAM;
  if (angle != 90 && angle != 180 && angle != -90) return ERR_INVALID_PARAM;
  const windowInfo& s = src->window;
  const windowInfo& d = dst->window;
  // Where the first source point goes, relative to dst's origin, and the steps of its column
  // index i and row index j.
  double X, Y;
  int xi, xj, yi, yj;
  if (angle == 90) {
    X = cx - cy + s.y, Y = cx + cy - s.x;
    xi = 0, xj = 1, yi = -1, yj = 0;
  } else if (angle == 180) {
    X = 2 * cx - s.x, Y = 2 * cy - s.y;
    xi = -1, xj = 0, yi = 0, yj = -1;
  } else {
    X = cx + cy - s.y, Y = cy - cx + s.x;
    xi = 0, xj = -1, yi = 1, yj = 0;
  }
  const int64_t bx = int64_t(X - d.x), by = int64_t(Y - d.y);
  for (int j = 0; j < s.height; ++j) {
    const int32_t* row = src->matrix + int64_t(j) * s.width;
    for (int i = 0; i < s.width; ++i) {
      const int64_t col = bx + int64_t(xi) * i + int64_t(xj) * j;
      const int64_t r = by + int64_t(yi) * i + int64_t(yj) * j;
      if (col < 0 || col >= d.width || r < 0 || r >= d.height) continue;
      dst->matrix[r * d.width + col] = row[i];
    }
  }
  return 0;
}

namespace {

// Where a destination point samples the source under the turning rule, for either sampler. X and
// Y are the point less the centre.
struct Turn {
  const datamat* src;
  double cx, cy, c, s;
  Turn(const datamat* m, double x, double y, double angle)
      : src(m), cx(x), cy(y), c(std::cos(std::fmod(angle, 360.0) / kDegPerRad)),
        s(std::sin(std::fmod(angle, 360.0) / kDegPerRad)) {}
};

// The turning rule's sums cx + c X - s Y and cy + s X + c Y are taken apart as (cx + c X) - s Y
// and (cy + s X) + c Y, the same operations in the same order, so that a row's points can share
// their Y products and a column's their X products.
struct PlaneSampler : Turn {
  using Turn::Turn;
  inline __attribute__((always_inline)) int32_t at(double u, double v) const {
    return plane_at(src, snap(u) - src->window.x, snap(v) - src->window.y);
  }
  int32_t operator()(double X, double Y) const { return at(cx + c * X - s * Y, cy + s * X + c * Y); }
};

struct NearestSampler : Turn {
  // The upper limits are single-precision values.
  double u_max, v_max;
  NearestSampler(const datamat* m, double x, double y, double angle)
      : Turn(m, x, y, angle), u_max(double(float(m->window.width - 0.5))),
        v_max(double(float(m->window.height - 0.5))) {}
  inline __attribute__((always_inline)) int32_t at(double u, double v) const {
    const windowInfo& sw = src->window;
    u -= sw.x;
    v -= sw.y;
    if (!(u > -0.5 && u < u_max && v > -0.5 && v < v_max)) return kNoData;
    const double fu = floor_of(u), fv = floor_of(v);
    int col = int(fu) + (u - fu > 0.5), row = int(fv) + (v - fv > 0.5);
    // Just below the upper limit the rounding could step past the last pixel.
    col = col < sw.width ? col : sw.width - 1;
    row = row < sw.height ? row : sw.height - 1;
    return src->matrix[int64_t(row) * sw.width + col];
  }
  int32_t operator()(double X, double Y) const { return at(cx + c * X - s * Y, cy + s * X + c * Y); }
};

// Each row of dst reads src only: rows in bands on the shared workers, alike for any thread count.
template <typename Sampler>
void turn_into(const Sampler& at, datamat* dst) {
  const windowInfo& ow = dst->window;
  auto body = [&](int32_t first, int32_t end) {
    for (int r = first; r < end; ++r) {
      int32_t* p = dst->matrix + int64_t(r) * ow.width;
      const double Y = ow.y + r - at.cy;
      for (int i = 0; i < ow.width; ++i) p[i] = at(ow.x + i - at.cx, Y);
    }
  };
  u_parallel_bands(ow.height, 8, body);
}

// The columns i of a row whose source point may lie within the source's window (a margin of a
// pixel past either sampler's reach): [first, end).
template <typename Sampler>
void reach(const Sampler& at, const windowInfo& ow, double Y, int* first, int* end) {
  const windowInfo& sw = at.src->window;
  double lo = -HUGE_VAL, hi = HUGE_VAL;
  // One bound of X per source axis: a + slope X within [-1, size].
  auto bound = [&](double a, double slope, int size) {
    if (std::fabs(slope) < 1e-12) {
      if (a < -1 || a > size) lo = HUGE_VAL;  // the whole row lies outside
      return;
    }
    double x0 = (-1 - a) / slope, x1 = (size - a) / slope;
    if (x0 > x1) std::swap(x0, x1);
    lo = std::fmax(lo, x0), hi = std::fmin(hi, x1);
  };
  bound(at.cx - at.s * Y - sw.x, at.c, sw.width);
  bound(at.cy + at.c * Y - sw.y, at.s, sw.height);
  if (!(lo <= hi)) {
    *first = *end = 0;
    return;
  }
  const double i0 = std::floor(lo + at.cx - ow.x) - 1, i1 = std::ceil(hi + at.cx - ow.x) + 2;
  *first = int(std::fmax(0.0, std::fmin(i0, double(ow.width))));
  *end = int(std::fmax(double(*first), std::fmin(i1, double(ow.width))));
}

// The sums and counts of the points with data per column of the windows the samples would fill,
// all turns' rows spread over the shared workers in one call (one wake of the workers, and the
// turns' rows balanced among them). The sums are of whole numbers in 64 bits, exact in any order,
// so the row bands' shares are added as they come and the result is alike for any thread count.
template <typename Sampler>
void column_sums(const std::vector<Sampler>& at, mtTurnedColumns* turns, int n) {
  std::vector<int32_t> start(size_t(n) + 1, 0);  // each turn's first row among all
  std::vector<std::vector<double>> cols(static_cast<size_t>(n));  // per turn cx + c X, then cy + s X, by column
  for (int t = 0; t < n; ++t) {
    const Sampler& on = at[size_t(t)];
    const windowInfo& ow = turns[t].window;
    std::vector<double>& k = cols[size_t(t)];
    k.resize(2 * size_t(ow.width));
    for (int i = 0; i < ow.width; ++i) {
      const double X = ow.x + i - on.cx;
      k[size_t(i)] = on.cx + on.c * X;
      k[size_t(ow.width) + size_t(i)] = on.cy + on.s * X;
    }
    std::fill(turns[t].sums, turns[t].sums + turns[t].window.width, 0);
    std::fill(turns[t].counts, turns[t].counts + turns[t].window.width, 0);
    start[size_t(t) + 1] = start[size_t(t)] + turns[t].window.height;
  }
  std::mutex lock;
  auto body = [&](int32_t first, int32_t end) {
    for (int t = 0; t < n; ++t) {
      const int32_t r0 = std::max(first, start[size_t(t)]) - start[size_t(t)];
      const int32_t r1 = std::min(end, start[size_t(t) + 1]) - start[size_t(t)];
      if (r0 >= r1) continue;
      const Sampler& on = at[size_t(t)];
      const windowInfo& ow = turns[t].window;
      const double* ux = cols[size_t(t)].data();
      const double* vx = ux + ow.width;
      std::vector<int64_t> sums(size_t(ow.width), 0);
      std::vector<int32_t> counts(size_t(ow.width), 0);
      int lo = ow.width, hi = 0;
      for (int r = r0; r < r1; ++r) {
        const double Y = ow.y + r - on.cy;
        const double sy = on.s * Y, cy = on.c * Y;
        int i0 = 0, i1 = 0;
        reach(on, ow, Y, &i0, &i1);
        for (int i = i0; i < i1; ++i) {
          const int32_t v = on.at(ux[i] - sy, vx[i] + cy);
          if (dm_valid(v)) sums[size_t(i)] += v, ++counts[size_t(i)];
        }
        if (i0 < i1) lo = std::min(lo, i0), hi = std::max(hi, i1);
      }
      std::lock_guard<std::mutex> g(lock);
      for (int i = lo; i < hi; ++i) turns[t].sums[i] += sums[size_t(i)], turns[t].counts[i] += counts[size_t(i)];
    }
  };
  u_parallel_bands(start[size_t(n)], 16, body);
}

template <typename Sampler>
void column_sums_of(const datamat* src, double cx, double cy, mtTurnedColumns* turns, int n) {
  std::vector<Sampler> at;
  for (int t = 0; t < n; ++t) at.emplace_back(src, cx, cy, turns[t].angle);
  column_sums(at, turns, n);
}

}  // namespace

int mt_rotate_bilinear(const datamat* src, datamat* dst, double cx, double cy, double angle) {
  if (!src || !dst || !src->matrix || !dst->matrix) return ERR_INVALID_PARAM;
  turn_into(PlaneSampler(src, cx, cy, angle), dst);
  return 0;
}

int mt_rotate(const datamat* src, datamat* dst, double cx, double cy, double angle) {
  if (!src || !dst || !src->matrix || !dst->matrix) return ERR_INVALID_PARAM;
  turn_into(NearestSampler(src, cx, cy, angle), dst);
  return 0;
}

int mt_rotated_column_sums(const datamat* src, double cx, double cy, bool nearest, mtTurnedColumns* turns, int n) {
  if (!src || !src->matrix || (n > 0 && !turns)) return ERR_INVALID_PARAM;
  for (int t = 0; t < n; ++t)
    if (!turns[t].sums || !turns[t].counts) return ERR_INVALID_PARAM;
  if (nearest)
    column_sums_of<NearestSampler>(src, cx, cy, turns, n);
  else
    column_sums_of<PlaneSampler>(src, cx, cy, turns, n);
  return 0;
}


int mt_rotate_by_angle(datamat* m, const windowInfo* limit, double* cx, double* cy, double angle, int flags) {
  return rotate_by_angle(m, limit, cx, cy, angle, flags, mt_rotate_bilinear);
}

int mt_rotate_by_angle_nearest(datamat* m, const windowInfo* limit, double* cx, double* cy, double angle,
                               int flags) {
  return rotate_by_angle(m, limit, cx, cy, angle, flags, mt_rotate);
}

int mt_rotate180_about(datamat* m, double x, double y, int32_t x_limit, int32_t y_limit) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  const int32_t kx = int32_t(std::trunc(x)), ky = int32_t(std::trunc(y));
  if (kx == -1 || ky == -1) {
    mt_flip_x(m);
    mt_flip_y(m);
    return 0;
  }
  if (kx == -2 || ky == -2) {
    if (int err = mt_flip_x_data(m)) return err;
    return mt_flip_y_data(m);
  }
  if (int err = mt_flip_x_at(m, x, x_limit)) return err;
  return mt_flip_y_at(m, y, y_limit);
}
