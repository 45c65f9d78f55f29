#include "core/fit/surface_remove.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/fit/mode_plane.h"
#include "core/fit/surface_kernels.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/system/vector_clones.h"
#include "core/window.h"

namespace {

// The fixed-point form of a real number: an integer part truncated toward zero and a fraction in
// units of 2^-30, both with the number's sign. Only the integer part's value modulo 2^32 matters
// (it is subtracted with 32-bit wrap-around), so it is kept as an unsigned 32-bit number; that
// keeps every kernel loop in 32-bit lanes.
constexpr int32_t kOne = int32_t(1) << 30;
constexpr int32_t kHalf = kOne >> 1;

struct Fixed {
  uint32_t ip;
  int32_t f;
};

uint32_t wrap_u32(double t) {
  // t is a whole number; its value modulo 2^32, exactly, for any magnitude.
  return uint32_t(int64_t(std::fmod(t, 4294967296.0)));
}

Fixed split(double s) {
  if (!std::isfinite(s)) return {0, 0};
  double t = std::trunc(s);
  return {wrap_u32(t), int32_t((s - t) * 1073741824.0)};
}

// One more (or less) when the fraction is at least one half in magnitude.
inline int32_t half_step(int32_t f) { return int32_t(f >= kHalf) - int32_t(f <= -kHalf); }
// A fraction whose magnitude reaches one whole gives a carry of one.
inline int32_t carry_reaching(int32_t f) { return int32_t(f >= kOne) - int32_t(f <= -kOne); }

inline int32_t reduce(int32_t v, uint32_t by) {
  return v < kNoDataMin ? int32_t(uint32_t(v) - by) : v;
}

// Rows of the window: the first and the step between them, or a table.
struct SteppedRows {
  int32_t* first;
  int64_t step;
  int32_t* operator()(int r) const { return first + r * step; }
};
struct TableRows {
  int32_t* const* rows;
  int32_t* operator()(int r) const { return rows[r]; }
};

// Column tables of the sphere and cylinder are held for a strip of columns at a time, on the stack;
// every column's values depend only on its own index, so strips give the same results as one pass.
constexpr int kStrip = 1024;

// From this many points of a strip the plane is subtracted in bands of rows on the shared workers.
constexpr int64_t kBandedPlanePoints = int64_t(1) << 18;

template <typename Rows>
void sub_piston(Rows rows, int left, int top, int right, int bottom, double offset) {
  const int width = right - left + 1, height = bottom - top + 1;
  double q = offset + (offset < 0 ? -0.5 : 0.5);
  const uint32_t by = std::isfinite(q) ? wrap_u32(std::trunc(q)) : 0;
  for (int r = 0; r < height; ++r) {
    int32_t* p = rows(r);
    for (int c = 0; c < width; ++c) p[c] = reduce(p[c], by);
  }
}

// Along a row the running value advances by the split x slope, the fraction being brought back by a
// whole with a carry only when it exceeds one. That sequence has a closed form, which lets every
// point be computed on its own instead of waiting for the one before it. In units of 2^-30, for a
// slope fraction fx >= 0 and T = f0 + j fx the fraction sum after j steps: while T <= 1 no carry
// has happened and the fraction is T; after that it stays in (0, 1], so the carries number
// floor((T - 1) / 1). A negative fx is the same sequence negated. With j fx = A 2^30 + B held per
// column (0 <= B < 2^30) and S = f0 + B, everything fits in 32 bits: T > 1 exactly when A >= 2, or
// A = 1 and S >= 1, or A = 0 and S > 2^30; the carries are then A + floor((S - 1) / 2^30).
// One row of the plane's strip: the row's start (f0, ip0) with the columns' tables.
TS_V3_CLONES void sub_plane_row(int32_t* __restrict p, int n, const int32_t* __restrict whole,
                                const int32_t* __restrict part, const uint32_t* __restrict ip_col, int32_t f0,
                                uint32_t ip0, uint32_t sign) {
  for (int k = 0; k < n; ++k) {
    const int32_t a = whole[k], sum = f0 + part[k];
    const bool carried = (a >= 2) | ((a == 1) & (sum >= 1)) | ((a == 0) & (sum > kOne));
    const int32_t carries = carried ? a + ((sum - 1) >> 30) : 0;
    const int32_t f = int32_t(uint32_t(sum) + uint32_t(a - carries) * uint32_t(kOne));
    const uint32_t by = ip0 + ip_col[k] + uint32_t(carries) + uint32_t(half_step(f));
    p[k] = reduce(p[k], sign * by);
  }
}

template <typename Rows>
void sub_plane(Rows rows, int left, int top, int right, int bottom, double offset, double xc, double yc) {
  const int width = right - left + 1, height = bottom - top + 1;
  const Fixed sx = split(xc), sy = split(yc);
  const bool neg = sx.f < 0;
  const uint32_t sign = neg ? uint32_t(-1) : 1u;
  const int64_t fx = neg ? -int64_t(sx.f) : sx.f;
  const uint32_t ipx = sign * sx.ip;
  int32_t whole[kStrip], part[kStrip];
  uint32_t ip_col[kStrip];
  for (int s0 = 0; s0 < width; s0 += kStrip) {
    const int n = std::min(kStrip, width - s0);
    for (int k = 0; k < n; ++k) {
      const int64_t t = int64_t(s0 + k) * fx;
      whole[k] = int32_t(t >> 30);
      part[k] = int32_t(t & (kOne - 1));
      ip_col[k] = uint32_t(s0 + k) * ipx;
    }
    Fixed start = split(offset + xc * left + yc * top);
    auto next = [&] {
      start.ip += sy.ip;
      start.f += sy.f;
      const int32_t carry = start.f / kOne;
      start.ip += uint32_t(carry);
      start.f -= carry * kOne;
    };
    if (int64_t(height) * n < kBandedPlanePoints || u_parallel_threads() < 2) {
      for (int r = 0; r < height; ++r, next())
        sub_plane_row(rows(r) + s0, n, whole, part, ip_col, neg ? -start.f : start.f, sign * start.ip, sign);
      continue;
    }
    // A large window: the rows' starts follow one another (a few thousand steps), then the rows,
    // each on its own, run in bands on the shared workers.
    std::vector<Fixed> starts(static_cast<size_t>(height));
    for (int r = 0; r < height; ++r, next()) starts[size_t(r)] = start;
    auto band = [&](int32_t first, int32_t end) {
      for (int32_t r = first; r < end; ++r) {
        const Fixed& at = starts[size_t(r)];
        sub_plane_row(rows(r) + s0, n, whole, part, ip_col, neg ? -at.f : at.f, sign * at.ip, sign);
      }
    };
    u_parallel_bands(height, 16, band);
  }
}

// Adds a row part to a column part and reduces the point by the rounded sum.
inline void reduce_by_sum(int32_t* p, uint32_t ip, int32_t f) {
  int32_t carry = carry_reaching(f);
  f -= carry * kOne;
  ip += uint32_t(carry);
  *p = reduce(*p, ip + uint32_t(half_step(f)));
}

template <typename Rows>
void sub_sphere(Rows rows, int left, int top, int right, int bottom, double offset, double xc, double yc,
                double r2c) {
  const int width = right - left + 1, height = bottom - top + 1;
  const double slope = xc + 2.0 * r2c * left;
  uint32_t cip[kStrip];
  int32_t cf[kStrip];
  for (int s0 = 0; s0 < width; s0 += kStrip) {
    const int n = std::min(kStrip, width - s0);
    for (int k = 0; k < n; ++k) {
      double i = s0 + k;
      Fixed col = split(r2c * (i * i) + slope * i);
      cip[k] = col.ip;
      cf[k] = col.f;
    }
    for (int r = 0; r < height; ++r) {
      const double v = top + r;
      const Fixed row = split(offset + xc * left + r2c * (double(left) * left) + yc * v + r2c * (v * v));
      int32_t* p = rows(r) + s0;
      for (int k = 0; k < n; ++k) reduce_by_sum(p + k, cip[k] + row.ip, cf[k] + row.f);
    }
  }
}

template <typename Rows>
void sub_cylinder(Rows rows, int left, int top, int right, int bottom, double offset, double xc, double yc,
                  double xyc, double x2c, double y2c) {
  const int width = right - left + 1, height = bottom - top + 1;
  uint32_t cip[kStrip], sip[kStrip];
  int32_t cf[kStrip], sf[kStrip];
  for (int s0 = 0; s0 < width; s0 += kStrip) {
    const int n = std::min(kStrip, width - s0);
    for (int k = 0; k < n; ++k) {
      double i = s0 + k;
      Fixed col = split((2.0 * x2c * left + xc + x2c * i + xyc * top) * i);
      Fixed step = split(xyc * (left + i));
      cip[k] = col.ip;
      cf[k] = col.f;
      sip[k] = step.ip;
      sf[k] = step.f;
    }
    for (int r = 0; r < height; ++r) {
      const double v = top + r;
      const Fixed row = split((xyc * top + xc + x2c * left) * left + offset + (y2c * v + yc) * v);
      int32_t* p = rows(r) + s0;
      for (int k = 0; k < n; ++k) {
        reduce_by_sum(p + k, cip[k] + row.ip, cf[k] + row.f);
        // The column part moves on to the next row, carrying when its fraction reaches a whole.
        uint32_t ip = cip[k] + sip[k];
        int32_t f = cf[k] + sf[k];
        int32_t carry = carry_reaching(f);
        cf[k] = f - carry * kOne;
        cip[k] = ip + uint32_t(carry);
      }
    }
  }
}

template <typename Rows>
int subtract_rows(Rows rows, int l, int t, int r, int b, const surfInfo& s) {
  if (r < l || b < t) return s.type >= FIT_PISTON && s.type <= FIT_CYLINDER ? 0 : ERR_INVALID_PARAM;
  switch (s.type) {
    case FIT_PISTON: sub_piston(rows, l, t, r, b, s.offset); return 0;
    case FIT_PLANE: sub_plane(rows, l, t, r, b, s.offset, s.x_coef, s.y_coef); return 0;
    case FIT_SPHERE: sub_sphere(rows, l, t, r, b, s.offset, s.x_coef, s.y_coef, s.x2y2_coef); return 0;
    case FIT_CYLINDER:
      sub_cylinder(rows, l, t, r, b, s.offset, s.x_coef, s.y_coef, s.xy_coef, s.x2_coef, s.y2_coef);
      return 0;
    default: return ERR_INVALID_PARAM;
  }
}

}  // namespace

namespace surface_kernels {
int subtract(int32_t* first_row, int64_t row_step, int left, int top, int right, int bottom,
             const surfInfo& fit) {
  return subtract_rows(SteppedRows{first_row, row_step}, left, top, right, bottom, fit);
}
}  // namespace surface_kernels

int mt_sub_piston(int32_t* const* rows, int16_t left, int16_t top, int16_t right, int16_t bottom,
                  double offset) {
  if (right >= left && bottom >= top) sub_piston(TableRows{rows}, left, top, right, bottom, offset);
  return 0;
}

int mt_sub_plane(int32_t* const* rows, int16_t left, int16_t top, int16_t right, int16_t bottom,
                 double offset, double x_coef, double y_coef) {
  if (right >= left && bottom >= top)
    sub_plane(TableRows{rows}, left, top, right, bottom, offset, x_coef, y_coef);
  return 0;
}

int mt_sub_sphere(int32_t* const* rows, int16_t left, int16_t top, int16_t right, int16_t bottom,
                  double offset, double x_coef, double y_coef, double x2y2_coef) {
  if (right >= left && bottom >= top)
    sub_sphere(TableRows{rows}, left, top, right, bottom, offset, x_coef, y_coef, x2y2_coef);
  return 0;
}

int mt_sub_cylinder(int32_t* const* rows, int16_t left, int16_t top, int16_t right, int16_t bottom,
                    double offset, double x_coef, double y_coef, double xy_coef, double x2_coef,
                    double y2_coef) {
  if (right >= left && bottom >= top)
    sub_cylinder(TableRows{rows}, left, top, right, bottom, offset, x_coef, y_coef, xy_coef, x2_coef, y2_coef);
  return 0;
}

int mt_subtract_fit(datamat* m, const windowInfo* w, const surfInfo* fit, int32_t lo, int32_t hi) {
  (void)lo;
  (void)hi;
  if (!m || !w || !fit || !m->matrix) return ERR_BAD_PARAM;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  if (fi_fit_unknowns(fit->type) < 0) return ERR_INVALID_PARAM;
  if (w->width <= 0 || w->height <= 0) return 0;
  int16_t l, t, r, b;
  wn_offsets(w, fit->center_x, fit->center_y, &l, &t, &r, &b);
  return surface_kernels::subtract(mt_data_elem(m, w->x, w->y), m->window.width, l, t, r, b, *fit);
}

int u_fit_remove(datamat* m, int type, surfInfo* out) {
  if (!m) return ERR_BAD_PARAM;
  surfInfo fit{};
  int err = type == FIT_MODE_PLANE ? fi_plane_by_mode(m, &m->window, &fit, 500)
                                   : fi_fit_poly_surf(m, nullptr, type, &fit, nullptr);
  if (err) return err;
  err = mt_subtract_fit(m, &m->window, &fit, INT32_MIN, INT32_MAX);
  if (!err && out) *out = fit;
  return err;
}

int u_surf_tilt(const datamat* m, double pixel_size, tiltInfo* tilt) {
  if (!(pixel_size > 0)) return ERR_LATERAL_RES_UNKNOWN;
  surfInfo plane{};
  int err = fi_fit_poly_surf(m, nullptr, FIT_PLANE, &plane, nullptr);
  if (err) return err;
  // Rows count downward; the tilt is reported with y upward.
  plane.y_coef = -plane.y_coef;
  if (tilt) fi_tilt_angles(&plane, pixel_size, tilt);
  return 0;
}

void mt_negate_fit(surfInfo* fit) {
  fit->offset = -fit->offset;
  fit->x_coef = -fit->x_coef;
  fit->y_coef = -fit->y_coef;
  fit->x2y2_coef = -fit->x2y2_coef;
  fit->xy_coef = -fit->xy_coef;
  fit->x2_coef = -fit->x2_coef;
  fit->y2_coef = -fit->y2_coef;
}
