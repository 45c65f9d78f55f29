#include "analysis/texture/maps/polar_sampling.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"

namespace {

bool valid(int32_t v) { return v < kNoDataMin; }

// Row table of a map, through the allocation hooks.
struct Rows {
  int32_t** p = nullptr;
  explicit Rows(const datamat* m) {
    const int h = m->window.height;
    p = static_cast<int32_t**>(dm_alloc(std::max(h, 1) * sizeof(int32_t*)));
    if (p)
      for (int r = 0; r < h; ++r) p[r] = m->matrix + size_t(r) * m->window.width;
  }
  ~Rows() { dm_free(p); }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
};

int half_diagonal(const datamat* m) {
  const double h = m->window.height, w = m->window.width;
  return int(std::sqrt((h * h + w * w) / 4));
}

// The polar image of `columns` directions and `radii` rows around (cx, cy).
int polar_image(const datamat* m, int columns, int radii, double cx, double cy, DataOwner& out) {
  out.m.window = windowInfo{0, 0, int16_t(columns), int16_t(radii)};
  if (int err = dm_alloc_data(&out.m)) return err;
  if (int err = mt_polar_resample(const_cast<datamat*>(m), &out.m, cx, cy)) return err;
  return 0;
}

int resize(flt_pnt2_ary* a, int count) {
  if (a->items && a->capacity >= count) {
    a->count = count;
    return 0;
  }
  dm_free_flt_pnt2_ary(a);
  a->count = count;
  return dm_alloc_flt_pnt2_ary(a);
}

}  // namespace

void mt_plane_interp_at(const int32_t* const* rows, double x, double y, const windowInfo* w, int32_t* out) {
  *out = kNoData;
  if (x < 0 || y < 0) return;
  const double cxd = std::ceil(x), cyd = std::ceil(y);
  if (cxd >= w->width || cyd >= w->height) return;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y)), cx = int(cxd), cy = int(cyd);
  const double fx = x - x0, fy = y - y0;
  const int32_t ia = rows[y0][x0], ib = rows[y0][cx], ic = rows[cy][x0], id = rows[cy][cx];
  const bool va = valid(ia), vb = valid(ib), vc = valid(ic), vd = valid(id);
  const double A = ia, B = ib, C = ic, D = id;
  double v;
  switch (va + vb + vc + vd) {
    case 4:
      v = (3 * A + B + C - D) / 4 + fx * (B - A + D - C) / 2 + fy * (C - A + D - B) / 2;
      break;
    case 3:
      if (!vb) {
        if (fy < fx) return;
        v = A + (C - A) * fy + (D - C) * fx;
      } else if (!vc) {
        if (fy > fx) return;
        v = A + (B - A) * fx + (D - B) * fy;
      } else if (!vd) {
        if (fx + fy > 1) return;
        v = A + (B - A) * fx + (C - A) * fy;
      } else {
        if (fx + fy < 1) return;
        v = C + B - D + (D - C) * fx + (D - B) * fy;
      }
      break;
    default:
      return;
  }
  *out = u_round_half_away<int32_t>(v);
}

void mt_circle_samples(const datamat* m, double cx, double cy, double radius, slice* s) {
  const windowInfo& w = m->window;
  if (cx == -1) cx = w.x + w.width / 2;
  if (cy == -1) cy = w.y + w.height / 2;
  const int n = s->count;
  const double step = 2 * std::numbers::pi / n;
  double theta = 0;
  for (int i = 0; i < n; ++i) {
    const double fx = cx - w.x + radius * std::cos(theta), fy = cy - w.y + radius * std::sin(theta);
    slice_pt& p = s->items[i];
    p.x = u_round_half_away<int32_t>(fx);
    p.y = u_round_half_away<int32_t>(fy);
    mt_plane_interp_at(m->rows, fx, fy, &w, &p.z);
    theta += step;
  }
}

int mt_polar_resample(datamat* src, datamat* dst, double cx, double cy) {
  Rows rows(src);
  if (!rows.p) return ERR_CANT_CALCULATE;
  int32_t** saved = src->rows;
  src->rows = rows.p;
  // Each circle reads the source only: circles in bands on the shared workers, each band with its
  // own samples, alike for any thread count.
  std::atomic<int> failed{0};
  auto body = [&](int32_t first, int32_t end) {
    slice s;
    dm_init_slice(&s);
    s.count = dst->window.width;
    if (int err = dm_alloc_slice(&s)) {
      failed = err;
      return;
    }
    for (int r = first; r < end; ++r) {
      mt_circle_samples(src, cx, cy, r, &s);
      int32_t* out = dst->matrix + size_t(r) * dst->window.width;
      for (int j = 0; j < s.count; ++j) out[j] = s.items[j].z;
    }
    dm_free_slice(&s);
  };
  u_parallel_bands(dst->window.height, 8, body);
  src->rows = saved;
  return failed;
}

namespace {

template <typename Visit>
int angular_pass(const datamat* m, int count, int first, int end, Visit visit) {
  const int radii = half_diagonal(m);
  DataOwner polar;
  const double cx = m->window.x + m->window.width / 2, cy = m->window.y + m->window.height / 2;
  if (int err = polar_image(m, 2 * count - 2, radii, cx, cy, polar)) return err;
  if (end < 1 || end > radii) end = radii;
  const int width = polar.m.window.width;
  for (int i = 0; i < count; ++i) {
    const int col = width ? i % width : 0;
    for (int k = std::max(first, 0); k < end; ++k) {
      const int32_t v = polar.m.matrix[size_t(k) * width + col];
      if (valid(v)) visit(i, k, v);
    }
  }
  return 0;
}

}  // namespace

int mt_polar_max_mean(const datamat* m, float step, flt_pnt2_ary* largest, flt_pnt2_ary* means, int count,
                      int first, int end, float* overall) {
  if (int err = resize(largest, count)) return err;
  if (int err = resize(means, count)) return err;
  std::vector<double> top(count, 0.0), sum(count, 0.0);
  std::vector<int> n(count, 0);
  if (int err = angular_pass(m, count, first, end, [&](int i, int k, int32_t v) {
        top[i] = std::max(top[i], double(v));
        sum[i] += double(v) * k;
        ++n[i];
      }))
    return err;
  float best = 0;
  for (int i = 0; i < count; ++i) {
    largest->items[i] = {float(i * step), float(top[i])};
    means->items[i] = {float(i * step), n[i] ? float(sum[i] / n[i]) : 0.0f};
    best = std::max(best, float(top[i]));
  }
  if (overall) *overall = best;
  return 0;
}

int mt_polar_max_sum(const datamat* m, float step, flt_pnt2_ary* largest, flt_pnt2_ary* sums, int count,
                     int first, int end, float scale) {
  if (int err = resize(largest, count)) return err;
  if (int err = resize(sums, count)) return err;
  std::vector<float> top(count, 0.0f), sum(count, 0.0f);
  if (int err = angular_pass(m, count, first, end, [&](int i, int k, int32_t v) {
        top[i] = std::max(top[i], float(v) * scale);
        sum[i] += float(double(v) * k * scale);
      }))
    return err;
  for (int i = 0; i < count; ++i) {
    largest->items[i] = {float(i * step), top[i]};
    sums->items[i] = {float(i * step), sum[i]};
  }
  return 0;
}

int mt_polar_extent(const datamat* m, int size, float step, int* shortest, int* longest) {
  const int radii = half_diagonal(m);
  const int width = int(360.0 / step + 0.5);
  DataOwner polar;
  if (int err = polar_image(m, width, radii, size / 2, size / 2, polar)) return err;
  int lo = radii, hi = 0;
  for (int col = 0; col < width / 2; ++col) {
    int j = radii - 1;
    while (j > 1 && !valid(polar.m.matrix[size_t(j) * width + col])) --j;
    if (j == 1 && !valid(polar.m.matrix[size_t(1) * width + col])) j = 0;
    hi = std::max(hi, j);
    if (j > 0) lo = std::min(lo, j);
  }
  *shortest = lo;
  *longest = hi;
  return 0;
}

void mt_line_samples(const datamat* m, double x0, double y0, double x1, double y1, slice* s, int* first, int* last) {
  *first = *last = -1;
  Rows rows(m);
  const windowInfo& w = m->window;
  const int n = s->count;
  for (int t = 0; t < n; ++t) {
    const double f = n > 1 ? double(t) / (n - 1) : 0.0;
    const double x = x0 + f * (x1 - x0), y = y0 + f * (y1 - y0);
    slice_pt& p = s->items[t];
    p.x = int32_t(x);
    p.y = int32_t(y);
    p.z = kNoData;
    const double rx = x - w.x, ry = y - w.y;
    if (rx >= 0 && rx <= w.width - 1 && ry >= 0 && ry <= w.height - 1) {
      if (rows.p) mt_plane_interp_at(rows.p, rx, ry, &w, &p.z);
      if (*first < 0) *first = t;
      *last = t;
    }
  }
}

int mt_polar_to_cartesian(const datamat* polar, datamat* dst, double cx, double cy) {
  const int pw = polar->window.width, ph = polar->window.height;
  DataOwner wide;
  wide.m.window = windowInfo{0, 0, int16_t(pw + 1), int16_t(ph)};
  if (dm_alloc_data(&wide.m)) return ERR_NO_MEM;
  for (int r = 0; r < ph; ++r) {
    const int32_t* src = polar->matrix + size_t(r) * pw;
    int32_t* out = wide.m.matrix + size_t(r) * (pw + 1);
    std::copy(src, src + pw, out);
    out[pw] = src[0];
  }
  Rows rows(&wide.m);
  if (!rows.p) return ERR_NO_MEM;
  const windowInfo& d = dst->window;
  std::fill(dst->matrix, dst->matrix + size_t(d.width) * d.height, kNoData);
  // Each output row reads the polar map only: rows in bands on the shared workers, alike for any
  // thread count.
  auto body = [&](int32_t first, int32_t end) {
    for (int r = first; r < end; ++r)
      for (int c = 0; c < d.width; ++c) {
        const double x = c + d.x - cx, y = r + d.y - cy;
        const double radius = std::sqrt(x * x + y * y);
        double dir = std::atan2(y, x);
        if (dir < 0) dir += 2 * std::numbers::pi;
        mt_plane_interp_at(rows.p, pw * dir / (2 * std::numbers::pi), radius, &wide.m.window,
                           &dst->matrix[size_t(r) * d.width + c]);
      }
  };
  u_parallel_bands(d.height, 8, body);
  return 0;
}

void mt_polar_band_mask(const uint8_t* columns, int width, int height, int first, int last, const windowInfo* d,
                        double cx, double cy, uint8_t* keep) {
  // The polar image as the sampling reads it: the copy of column 0 after the last, and a point has
  // data when its column and its row have. The plane of four points then gives a value only when
  // all four have data (a column pair times a row pair never makes three), which is when the
  // position lies within a run of flagged columns [a, b] and rows first .. last.
  std::vector<uint8_t> flags(columns, columns + width);
  flags.push_back(width > 0 ? columns[0] : 0);
  const int top = std::min(last, height - 1);
  struct Run {
    int a, b;
    double ax, ay, bx, by;  // the directions of its first and last column
    bool over_half;         // more than half a turn
  };
  std::vector<Run> runs;
  for (int j = 0; j <= width; ++j) {
    if (!flags[size_t(j)]) continue;
    const int a = j;
    while (j + 1 <= width && flags[size_t(j) + 1]) ++j;
    const double ta = 2 * std::numbers::pi * a / width, tb = 2 * std::numbers::pi * j / width;
    runs.push_back({a, j, std::cos(ta), std::sin(ta), std::cos(tb), std::sin(tb), 2 * (j - a) > width});
  }
  // The sampling's own steps, for the points near a run's boundary.
  auto exact = [&](double x, double y) -> uint8_t {
    const double radius = std::sqrt(x * x + y * y);
    double dir = std::atan2(y, x);
    if (dir < 0) dir += 2 * std::numbers::pi;
    const double px = width * dir / (2 * std::numbers::pi), py = radius;
    if (px < 0 || py < 0) return 0;
    const double c1 = std::ceil(px), r1 = std::ceil(py);
    if (c1 >= width + 1 || r1 >= height) return 0;
    const int c0 = int(std::floor(px)), r0 = int(std::floor(py));
    return flags[size_t(c0)] && flags[size_t(c1)] && r0 >= first && r0 <= last && r1 <= last;
  };
  auto point = [&](double x, double y) -> uint8_t {
    const double radius = std::sqrt(x * x + y * y);
    if (!(radius >= first && radius <= top)) return 0;
    // Which side of a run's boundary directions the point lies, by cross products; far from them
    // the side is that of the sampling's column position, within its rounding.
    const double tol = 1e-9 * (std::fabs(x) + std::fabs(y));
    bool in = false;
    for (const Run& k : runs) {
      const double from_a = k.ax * y - k.ay * x, to_b = x * k.by - y * k.bx;
      if (std::fabs(from_a) <= tol || std::fabs(to_b) <= tol) return exact(x, y);
      in = in || (k.over_half ? from_a > 0 || to_b > 0 : from_a > 0 && to_b > 0);
    }
    return in;
  };
  // The x where alpha + beta x >= -1 (a pixel's slack on the cross products, far beyond their
  // rounding): [lo, hi], either end unbounded.
  struct Span {
    double lo, hi;
  };
  auto half_line = [](double alpha, double beta) -> Span {
    if (beta > 0) return {(-1 - alpha) / beta, HUGE_VAL};
    if (beta < 0) return {-HUGE_VAL, (-1 - alpha) / beta};
    return alpha >= -1 ? Span{-HUGE_VAL, HUGE_VAL} : Span{HUGE_VAL, -HUGE_VAL};
  };
  auto body = [&](int32_t row_first, int32_t row_end) {
    std::vector<Span> spans;
    for (int r = row_first; r < row_end; ++r) {
      uint8_t* out = keep + size_t(r) * d->width;
      std::fill(out, out + d->width, uint8_t(0));
      const double y = r + d->y - cy;
      // Only the points of a row within a pixel of a run's directions can lie in it: a run's
      // sides are straight lines across the row.
      spans.clear();
      for (const Run& k : runs) {
        const Span a = half_line(k.ax * y, -k.ay), b = half_line(-y * k.bx, k.by);
        if (k.over_half) {
          spans.push_back(a), spans.push_back(b);
        } else {
          spans.push_back({std::fmax(a.lo, b.lo), std::fmin(a.hi, b.hi)});
        }
      }
      for (const Span& sp : spans) {
        if (!(sp.lo <= sp.hi)) continue;
        // The columns, a pixel wider on either side, within the row.
        auto column = [&](double x) { return std::fmin(std::fmax(x + cx - d->x, -2.0), d->width + 2.0); };
        const int c0 = std::max(int(std::floor(column(sp.lo))) - 1, 0);
        const int c1 = std::min(int(std::ceil(column(sp.hi))) + 2, int(d->width));
        for (int c = c0; c < c1; ++c) out[c] = point(c + d->x - cx, y);
      }
    }
  };
  u_parallel_bands(d->height, 8, body);
}
