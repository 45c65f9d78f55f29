#include "core/fit/surface_fit.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/fit/surface_kernels.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_rotate.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

double fi_square_sums[kSquareSums];

namespace {

std::atomic<uint8_t> tables_built{0};
std::once_flag tables_once;

// ---- moment sums --------------------------------------------------------------------------------
//
// All sums come from one pass along the rows. Each row yields its own sums of x^k and x^k z over
// its valid points; the mixed sums follow by weighting those with the row's y^k. Row sums are
// formed in four interleaved lanes of doubles (lane l takes the columns l, l + 4, ...) in vector
// code, which also fixes the order of every addition, so the same map always gives bit-identical
// sums. The sums are doubles throughout, as the normal equations are; they differ from sums taken
// in another order only by floating rounding.

enum Level { kPistonSums = 0, kPlaneSums = 1, kQuadraticSums = 2 };

struct RowSums {
  double k, x, x2, x3, x4, z, xz, x2z, zz;
};

// Four lanes of int32 values and of doubles (two SSE registers on the baseline instruction set).
typedef int32_t Lanes4i __attribute__((vector_size(16)));
typedef double Lanes4d __attribute__((vector_size(32)));

template <int L>
inline __attribute__((always_inline)) RowSums row_sums_body(const int32_t* p, int cols, double x_first, double ref) {
  Lanes4d k = {}, sx = {}, sx2 = {}, sx3 = {}, sx4 = {}, sz = {}, sxz = {}, sx2z = {}, szz = {};
  Lanes4d x = {x_first, x_first + 1, x_first + 2, x_first + 3};
  auto add = [&](Lanes4i v) {
    const Lanes4i ok = v < kNoDataMin;  // all ones or zero per lane
    const Lanes4d w = __builtin_convertvector(ok & 1, Lanes4d);
    const Lanes4d z = __builtin_convertvector(v & ok, Lanes4d) - w * ref;
    k += w;
    sz += z;
    szz += z * z;
    if (L >= kPlaneSums) {
      const Lanes4d wx = w * x, zx = z * x;
      sx += wx;
      sx2 += wx * x;
      sxz += zx;
      if (L >= kQuadraticSums) {
        const Lanes4d wx3 = wx * x * x;
        sx3 += wx3;
        sx4 += wx3 * x;
        sx2z += zx * x;
      }
    }
    x += 4;
  };
  int c = 0;
  for (; c + 4 <= cols; c += 4) {
    Lanes4i v;
    std::memcpy(&v, p + c, sizeof v);
    add(v);
  }
  if (c < cols) {
    // The last columns in the first lanes; the unused lanes hold no data and add nothing.
    Lanes4i v = {kNoData, kNoData, kNoData, kNoData};
    for (int l = 0; c + l < cols; ++l) v[l] = p[c + l];
    add(v);
  }
  auto total = [](const Lanes4d& a) { return (a[0] + a[1]) + (a[2] + a[3]); };
  return {total(k), total(sx), total(sx2), total(sx3), total(sx4), total(sz), total(sxz), total(sx2z), total(szz)};
}

// The row sums in wider vectors where the processor has them, chosen once at start-up: the same
// additions and products lane by lane (no fused multiply-add), so the same bits. Only with GCC:
// clang 14 names the dispatchers of such functions apart from them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TS_ROW_SUMS_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TS_ROW_SUMS_CLONES
#endif

TS_ROW_SUMS_CLONES RowSums piston_row_sums(const int32_t* p, int cols, double x_first, double ref) {
  return row_sums_body<kPistonSums>(p, cols, x_first, ref);
}
TS_ROW_SUMS_CLONES RowSums plane_row_sums(const int32_t* p, int cols, double x_first, double ref) {
  return row_sums_body<kPlaneSums>(p, cols, x_first, ref);
}
TS_ROW_SUMS_CLONES RowSums quadratic_row_sums(const int32_t* p, int cols, double x_first, double ref) {
  return row_sums_body<kQuadraticSums>(p, cols, x_first, ref);
}

template <int L>
RowSums row_sums(const int32_t* p, int cols, double x_first, double ref) {
  if constexpr (L == kPistonSums) return piston_row_sums(p, cols, x_first, ref);
  else if constexpr (L == kPlaneSums) return plane_row_sums(p, cols, x_first, ref);
  else return quadratic_row_sums(p, cols, x_first, ref);
}

// Window sums: n = count, then sums of y^a x^b (named y.., x..) and of those times z.
struct Moments {
  double n, y, y2, y3, y4;
  double x, xy, xy2, xy3;
  double x2, x2y, x2y2;
  double x3, x3y;
  double x4;
  double z, yz, y2z, xz, xyz, x2z, zz;
};

// From this many points the rows' sums are taken in bands on the shared workers, each row's on its
// own, and then added in row order as on one thread: the same bits for any number of threads.
constexpr int64_t kBandedSumPoints = int64_t(1) << 18;

template <int L, typename RowAt>
void accumulate(int rows, int cols, RowAt row_at, double ref, Moments* mo) {
  *mo = {};
  const double x_first = -double((cols - 1) / 2);
  const int y_first = -((rows - 1) / 2);
  std::vector<RowSums> banded;
  if (int64_t(rows) * cols >= kBandedSumPoints && u_parallel_threads() > 1) {
    banded.resize(size_t(rows));
    auto band = [&](int32_t first, int32_t end) {
      for (int32_t r = first; r < end; ++r) banded[size_t(r)] = row_sums<L>(row_at(r), cols, x_first, ref);
    };
    u_parallel_bands(rows, 16, band);
  }
  for (int r = 0; r < rows; ++r) {
    const RowSums s = banded.empty() ? row_sums<L>(row_at(r), cols, x_first, ref) : banded[size_t(r)];
    const double y = y_first + r, y2 = y * y;
    mo->n += s.k;
    mo->z += s.z;
    mo->zz += s.zz;
    if (L >= kPlaneSums) {
      mo->y += y * s.k;
      mo->y2 += y2 * s.k;
      mo->x += s.x;
      mo->xy += y * s.x;
      mo->x2 += s.x2;
      mo->yz += y * s.z;
      mo->xz += s.xz;
    }
    if (L >= kQuadraticSums) {
      mo->y3 += y2 * y * s.k;
      mo->y4 += y2 * y2 * s.k;
      mo->xy2 += y2 * s.x;
      mo->xy3 += y2 * y * s.x;
      mo->x2y += y * s.x2;
      mo->x2y2 += y2 * s.x2;
      mo->x3 += s.x3;
      mo->x3y += y * s.x3;
      mo->x4 += s.x4;
      mo->y2z += y2 * s.z;
      mo->xyz += y * s.xz;
      mo->x2z += s.x2z;
    }
  }
}

int level_of(int type) {
  return type == FIT_PISTON ? kPistonSums : type == FIT_PLANE ? kPlaneSums : kQuadraticSums;
}

template <typename RowAt>
void accumulate_type(int type, int rows, int cols, RowAt row_at, double ref, Moments* mo) {
  switch (level_of(type)) {
    case kPistonSums: accumulate<kPistonSums>(rows, cols, row_at, ref, mo); break;
    case kPlaneSums: accumulate<kPlaneSums>(rows, cols, row_at, ref, mo); break;
    default: accumulate<kQuadraticSums>(rows, cols, row_at, ref, mo); break;
  }
}

// The heights enter the sums less a reference value, the window's first valid value, and the
// offsets found get it back: a surface far from zero (16,000,000 counts with a variation of one)
// would otherwise lose its variation in the sums of squares. Exact in doubles, since a count
// less another is an integer of at most 33 bits.
template <typename RowAt>
int32_t reference_value(int rows, int cols, RowAt row_at) {
  for (int r = 0; r < rows; ++r) {
    const int32_t* p = row_at(r);
    for (int c = 0; c < cols; ++c)
      if (p[c] < kNoDataMin) return p[c];
  }
  return 0;
}

// The normal equations of a model in its equation order; M has rows of kNormalMax doubles.
struct System {
  double M[6 * kNormalMax];
  double b[6];
  double zz;
  double n;
  double& at(int i, int j) { return M[i * kNormalMax + j]; }
};

// The cylinder's system (terms 1, y, x, xy, y^2, x^2); piston and plane are its leading blocks.
void cylinder_system(const Moments& s, System* sys) {
  const double t[6][6] = {
      {s.n, s.y, s.x, s.xy, s.y2, s.x2},         {s.y, s.y2, s.xy, s.xy2, s.y3, s.x2y},
      {s.x, s.xy, s.x2, s.x2y, s.xy2, s.x3},     {s.xy, s.xy2, s.x2y, s.x2y2, s.xy3, s.x3y},
      {s.y2, s.y3, s.xy2, s.xy3, s.y4, s.x2y2},  {s.x2, s.x2y, s.x3, s.x3y, s.x2y2, s.x4},
  };
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) sys->at(i, j) = t[i][j];
  const double b[6] = {s.z, s.yz, s.xz, s.xyz, s.y2z, s.x2z};
  for (int i = 0; i < 6; ++i) sys->b[i] = b[i];
  sys->zz = s.zz;
  sys->n = s.n;
}

// Turns a cylinder system into the sphere's (terms 1, y, x, x^2 + y^2) in rows and column 3.
void sphere_from_cylinder(System* sys) {
  const double m03 = sys->at(2, 2) + sys->at(1, 1);
  const double m13 = sys->at(4, 1) + sys->at(5, 1);
  const double m23 = sys->at(4, 2) + sys->at(5, 2);
  const double m33 = 2 * sys->at(3, 3) + sys->at(4, 4) + sys->at(5, 5);
  sys->at(0, 3) = sys->at(3, 0) = m03;
  sys->at(1, 3) = sys->at(3, 1) = m13;
  sys->at(2, 3) = sys->at(3, 2) = m23;
  sys->at(3, 3) = m33;
  sys->b[3] = sys->b[5] + sys->b[4];
}

void system_of(int type, const Moments& mo, System* sys) {
  cylinder_system(mo, sys);
  if (type == FIT_SPHERE) sphere_from_cylinder(sys);
}

// rms of the residuals from the normal equations; a quotient at or below 0 gives exactly 0.
double residual_rms(const System& sys, const double* s, int n) {
  double fitted = 0;
  for (int i = 0; i < n; ++i) fitted += s[i] * sys.b[i];
  double q = (sys.zz - fitted) / sys.n;
  return q > 0 ? std::sqrt(q) : 0.0;
}

void store_solution(int type, const double* s, surfInfo* fit) {
  fit->offset = s[0];
  if (type == FIT_PISTON) return;
  fit->y_coef = s[1];
  fit->x_coef = s[2];
  if (type == FIT_SPHERE) fit->x2y2_coef = s[3];
  if (type == FIT_CYLINDER) {
    fit->xy_coef = s[3];
    fit->y2_coef = s[4];
    fit->x2_coef = s[5];
  }
}

void clear_fit(surfInfo* fit, int type) {
  *fit = {};
  fit->type = type;
}

struct StepRows {
  const int32_t* first;
  int64_t step;
  const int32_t* operator()(int r) const { return first + r * step; }
};

StepRows window_rows(const datamat* m, const windowInfo* w) {
  return {mt_data_elem(m, w->x, w->y), m->window.width};
}

// The window to fit: null stands for the map's own; a given one must lie inside it.
int fit_window(const datamat* m, const windowInfo* w, const windowInfo** out) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  if (!w) w = &m->window;
  else if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  *out = w;
  return 0;
}

void window_moments(const datamat* m, const windowInfo* w, int type, double ref, Moments* mo) {
  if (w->width <= 0 || w->height <= 0) {
    *mo = {};
    return;
  }
  accumulate_type(type, w->height, w->width, window_rows(m, w), ref, mo);
}

void add_moments(Moments* a, const Moments& b) {
  double* pa = reinterpret_cast<double*>(a);
  const double* pb = reinterpret_cast<const double*>(&b);
  for (size_t i = 0; i < sizeof(Moments) / sizeof(double); ++i) pa[i] += pb[i];
}

int solve_and_store(int type, const Moments& mo, double ref, surfInfo* fit, double* rms) {
  const int n = fi_fit_unknowns(type);
  System sys;
  system_of(type, mo, &sys);
  double s[6];
  int err = fi_solve_normal(n, kNormalMax, sys.M, s, sys.b);
  if (err) return err;
  fit->rms = residual_rms(sys, s, n);
  s[0] += ref;
  store_solution(type, s, fit);
  fit->npoints = int32_t(mo.n);
  if (rms) *rms = fit->rms;
  return 0;
}

}  // namespace

int32_t fi_window_reference(const datamat* m, const windowInfo* w) {
  if (w->width <= 0 || w->height <= 0) return 0;
  return reference_value(w->height, w->width, window_rows(m, w));
}

uint8_t fi_tables_built() { return tables_built.load(std::memory_order_acquire); }

void fi_init_tables() {
  if (fi_tables_built()) return;
  std::call_once(tables_once, [] {
    fi_square_sums[0] = 0;
    for (int32_t n = 1; n < kSquareSums; ++n) fi_square_sums[n] = fi_square_sums[n - 1] + double(n * n);
    tables_built.store(1, std::memory_order_release);
  });
}

int fi_fit_unknowns(int type) {
  switch (type) {
    case FIT_PISTON: return 1;
    case FIT_PLANE: return 3;
    case FIT_SPHERE: return 4;
    case FIT_CYLINDER: return 6;
    default: return -1;
  }
}

void fi_accumulate_moments(int type, int rows, int cols, int32_t stride, const int32_t* const* row_ptrs,
                           double* normal, double* rhs, double* sum_sq) {
  const int n = fi_fit_unknowns(type);
  if (n < 0 || stride < cols) return;
  Moments mo{};
  if (rows > 0 && cols > 0) accumulate_type(type, rows, cols, [row_ptrs](int r) { return row_ptrs[r]; }, 0.0, &mo);
  System sys;
  system_of(type, mo, &sys);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) normal[i * kNormalMax + j] = sys.at(i, j);
    rhs[i] = sys.b[i];
  }
  *sum_sq = sys.zz;
}

int fi_fit_poly_surf(const datamat* m, const windowInfo* w, int type, surfInfo* fit, double* rms) {
  if (!fit) return ERR_BAD_PARAM;
  clear_fit(fit, type);
  if (fi_fit_unknowns(type) < 0) return ERR_INVALID_PARAM;
  int err = fit_window(m, w, &w);
  if (err) return err;
  wn_center(w, &fit->center_x, &fit->center_y);
  fi_init_tables();
  const double ref = fi_window_reference(m, w);
  Moments mo;
  window_moments(m, w, type, ref, &mo);
  return solve_and_store(type, mo, ref, fit, rms);
}

int fi_fit_all_surfs(const datamat* m, const windowInfo* w, allSurfInfo* f) {
  if (!f) return ERR_BAD_PARAM;
  // Each rms field is written only when its fit is made.
  const double rms[3] = {f->pln_rms, f->sph_rms, f->cyl_rms};
  *f = {};
  f->pln_rms = rms[0];
  f->sph_rms = rms[1];
  f->cyl_rms = rms[2];
  int err = fit_window(m, w, &w);
  if (err) return err;
  wn_center(w, &f->center_x, &f->center_y);
  fi_init_tables();
  const double ref = fi_window_reference(m, w);
  Moments mo;
  window_moments(m, w, FIT_CYLINDER, ref, &mo);
  System sys;
  cylinder_system(mo, &sys);
  double s[6];

  if ((err = fi_solve_normal(6, kNormalMax, sys.M, s, sys.b))) return err;
  f->cyl_offset = s[0] + ref;
  f->cyl_y_coef = s[1];
  f->cyl_x_coef = s[2];
  f->cyl_xy_coef = s[3];
  f->cyl_y2_coef = s[4];
  f->cyl_x2_coef = s[5];
  f->cyl_rms = residual_rms(sys, s, 6);

  if ((err = fi_solve_normal(3, kNormalMax, sys.M, s, sys.b))) return err;
  f->pln_offset = s[0] + ref;
  f->pln_y_coef = s[1];
  f->pln_x_coef = s[2];
  f->pln_rms = residual_rms(sys, s, 3);

  if ((err = fi_solve_normal(1, kNormalMax, sys.M, s, sys.b))) return err;
  f->pst_offset = s[0] + ref;

  sphere_from_cylinder(&sys);
  if ((err = fi_solve_normal(4, kNormalMax, sys.M, s, sys.b))) return err;
  f->sph_offset = s[0] + ref;
  f->sph_y_coef = s[1];
  f->sph_x_coef = s[2];
  f->sph_x2y2_coef = s[3];
  f->sph_rms = residual_rms(sys, s, 4);

  f->npoints = int32_t(mo.n);
  return 0;
}

int fi_fit_poly_surf_pair(const datamat* m1, const windowInfo* w1, const datamat* m2,
                          const windowInfo* w2, int type, surfInfo* fit, double* rms) {
  if (!fit) return ERR_BAD_PARAM;
  clear_fit(fit, type);
  if (fi_fit_unknowns(type) < 0) return ERR_INVALID_PARAM;
  int err = fit_window(m1, w1, &w1);
  if (!err) err = fit_window(m2, w2, &w2);
  if (err) return err;
  if (wn_compare(w1, w2) != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  wn_center(w1, &fit->center_x, &fit->center_y);
  fi_init_tables();
  double ref = fi_window_reference(m1, w1);
  if (ref == 0.0) ref = fi_window_reference(m2, w2);  // (the first window may have no valid value)
  Moments a, b;
  window_moments(m1, w1, type, ref, &a);
  window_moments(m2, w2, type, ref, &b);
  add_moments(&a, b);
  return solve_and_store(type, a, ref, fit, rms);
}

double fi_tilt_angles(const surfInfo* plane, double p, tiltInfo* t) {
  t->x_tilt = std::atan2(plane->x_coef, p);
  t->y_tilt = std::atan2(plane->y_coef, p);
  t->tilt_mag = std::atan2(std::sqrt(plane->x_coef * plane->x_coef + plane->y_coef * plane->y_coef), p);
  t->tilt_ang = (t->x_tilt == 0 && t->y_tilt == 0) ? 0.0 : std::atan2(t->y_tilt, t->x_tilt);
  return t->tilt_ang;
}

int fi_tilt_z_mag(const datamat* m, const tiltInfo* tilt, double p, double* z) {
  auto fail = [](int err) {
    tb_printf(" error in fi_tilt_z_mag \n");
    return err;
  };
  if (!m || !tilt || !z) return fail(ERR_BAD_PARAM);
  if (tilt->tilt_mag == 0) {
    *z = 0;
    return 0;
  }
  datamat tmp;
  dm_init_data(&tmp);
  tmp.window = m->window;
  int err = dm_alloc_data(&tmp);
  if (!err) err = mt_copy(m, &tmp);
  if (!err) err = mt_rotate_by_angle(&tmp, nullptr, nullptr, nullptr, -tilt->tilt_ang * 57.2957795131, 20);
  windowInfo box{};
  if (!err) err = mt_find_data_window(&tmp, nullptr, &box);
  dm_free_data(&tmp);
  if (err) return fail(err);
  *z = std::fabs(std::tan(tilt->tilt_mag) * box.width * p);
  return 0;
}

int mt_generate_fit_surface(datamat* m, const surfInfo* fit) {
  if (!m || !fit || !m->matrix) return ERR_BAD_PARAM;
  const windowInfo& w = m->window;
  int16_t l, t, r, b;
  wn_offsets(&w, fit->center_x, fit->center_y, &l, &t, &r, &b);
  mt_fill(m, 0);
  if (fi_fit_unknowns(fit->type) < 0) return ERR_INVALID_PARAM;
  if (w.width <= 0 || w.height <= 0) return 0;
  surfInfo neg = *fit;
  mt_negate_fit(&neg);
  return surface_kernels::subtract(m->matrix, w.width, l, t, r, b, neg);
}

int mt_fit_value_at(const surfInfo* fit, int32_t x, int32_t y, int32_t* out) {
  if (!fit || !out) return ERR_BAD_PARAM;
  if (fi_fit_unknowns(fit->type) < 0) return ERR_PARAM_OUT_OF_RANGE;
  const double dx = double(x) - fit->center_x, dy = double(y) - fit->center_y;
  // Term by term, left to right.
  double v = fit->offset;
  if (fit->type >= FIT_PLANE) {
    v += fit->x_coef * dx;
    v += fit->y_coef * dy;
  }
  if (fit->type == FIT_SPHERE) v += fit->x2y2_coef * (dx * dx + dy * dy);
  if (fit->type == FIT_CYLINDER) {
    v += fit->xy_coef * dx * dy;
    v += fit->x2_coef * dx * dx;
    v += fit->y2_coef * dy * dy;
  }
  v = std::trunc(v < 0 ? v - 0.5 : v + 0.5);
  // Saturated so that a far-off pixel of a steep fit cannot make the conversion undefined.
  *out = !(v > -2147483648.0) ? INT32_MIN : v >= 2147483647.0 ? INT32_MAX : int32_t(v);
  return 0;
}

int fi_peakval(const surfInfo* fit, double* x, double* y, double* z) {
  double dummy;
  if (!x) x = &dummy;
  if (!y) y = &dummy;
  if (!z) z = &dummy;
  *x = *y = *z = 0;
  if (!fit) return ERR_INVALID_PARAM;
  double xv, yv, h;
  if (fit->type == FIT_SPHERE) {
    const double s = fit->x2y2_coef;
    if (s > 0) return ERR_COEF_OUT_OF_RANGE;
    xv = -fit->x_coef / (2 * s);
    yv = -fit->y_coef / (2 * s);
    h = fit->offset + fit->x_coef * xv + fit->y_coef * yv + s * (xv * xv + yv * yv);
  } else if (fit->type == FIT_CYLINDER) {
    const double a = fit->x2_coef, b = fit->xy_coef, g = fit->y2_coef;
    const double d = 4 * a * g - b * b;
    if (d < 0 || a > 0) return ERR_COEF_OUT_OF_RANGE;
    yv = (b * fit->x_coef - 2 * a * fit->y_coef) / d;
    xv = (b * yv + fit->x_coef) / (-2 * a);
    h = fit->offset + fit->x_coef * xv + fit->y_coef * yv + b * xv * yv + a * xv * xv + g * yv * yv;
  } else {
    return ERR_INVALID_PARAM;
  }
  *x = fit->center_x + xv;
  *y = fit->center_y + yv;
  *z = h;
  return 0;
}
