#include "analysis/texture/fits/zernike_surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/kernels/map_curve_ops.h"
#include "analysis/kernels/zernike_terms.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_fill.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"

namespace {

// From this many points the 37-term surface is evaluated in bands of rows on the shared workers.
constexpr int64_t kZernike37ThreadedPoints = int64_t(1) << 18;

// Index into the 15 values of zernike_radial_factors that multiplies each term's rho^m angular
// part (the symmetric terms take the whole value); -1 = factor 1.
constexpr int8_t kReduced[36] = {-1, -1, -1, 0, -1, -1, 5, 5, 1, -1, -1, 6, 6, 7, 7, 2, -1, -1,
                                 8, 8, 9, 9, 10, 10, 3, -1, -1, 11, 11, 12, 12, 13, 13, 14, 14, 4};

// The fast evaluator rounds half away from zero.
inline void put(int32_t* p, double v, int subtract) {
  mt_store_surface_value(p, std::trunc(v >= 0 ? v + 0.5 : v - 0.5), subtract);
}

// The fast evaluator over one map window, n <= 36 terms.
class FastSurface {
 public:
  FastSurface(const double* coef, int n, int32_t R2, int cx, int cy, const windowInfo& w, int32_t* values,
              int subtract)
      : c_(coef), n_(n), R2_(R2), R_(std::sqrt(double(R2))), cx_(cx), cy_(cy), w_(w), values_(values),
        sub_(subtract) {}

  // Writes the value of the group of base (i, j) at its `a` points (8 for general groups, 4 for
  // axis and diagonal ones).
  void group(int i, int j, int a) {
    const int32_t r2 = i * i + j * j;
    double rf[15];
    zernike_radial_factors(r2, R2_, rf);
    // Coefficient sums per angular factor: sym part, then cos and sin parts for m = 1..5.
    double sym = 0, cs[6] = {}, sn[6] = {};
    for (int k = 0; k < n_; ++k) {
      const double ck = c_[k] * (kReduced[k] < 0 ? 1.0 : rf[kReduced[k]]);
      const int m = zernike_term_m[k];
      switch (zernike_term_kind[k]) {
        case ZK_SYM: sym += ck; break;
        case ZK_COS: cs[m] += ck; break;
        default: sn[m] += ck; break;
      }
    }
    // rho^m cos(m t) and rho^m sin(m t) of the base point from its Cartesian offsets.
    const double x = i / R_, y = j / R_, xx = x * x, yy = y * y;
    const double pc[6] = {1, x, xx - yy, x * (xx - 3 * yy), xx * xx - 6 * xx * yy + yy * yy,
                          x * (xx * xx - 10 * xx * yy + 5 * yy * yy)};
    const double ps[6] = {0, y, 2 * x * y, y * (3 * xx - yy), 4 * x * y * (xx - yy),
                          y * (5 * xx * xx - 10 * xx * yy + yy * yy)};
    // The group's points as (x sign, y sign, swapped) with their angle e t + q 90 degrees.
    struct P {
      int8_t sx, sy;
      bool swap;
      int8_t e, q;
    };
    static constexpr P kAll[8] = {{1, 1, false, 1, 0},  {1, 1, true, -1, 1},  {-1, 1, true, 1, 1},
                                  {-1, 1, false, -1, 2}, {-1, -1, false, 1, 2}, {-1, -1, true, -1, 3},
                                  {1, -1, true, 1, 3},  {1, -1, false, -1, 0}};
    static constexpr int kFour[4] = {0, 2, 4, 6};
    for (int p = 0; p < a; ++p) {
      const P& g = kAll[a == 8 ? p : kFour[p]];
      const int dx = g.sx * (g.swap ? j : i), dy = g.sy * (g.swap ? i : j);
      const int px = cx_ + dx, py = cy_ + dy;
      if (px < 0 || py < 0 || px >= w_.width || py >= w_.height) continue;
      double v = sym;
      for (int m = 1; m <= 5; ++m) {
        static constexpr int kC[4] = {1, 0, -1, 0}, kS[4] = {0, 1, 0, -1};
        const int rq = (m * g.q) & 3;
        const double cm = pc[m], sm = g.e * ps[m];
        v += cs[m] * (cm * kC[rq] - sm * kS[rq]) + sn[m] * (sm * kC[rq] + cm * kS[rq]);
      }
      put(at(px, py), v, sub_);
    }
  }

  void centre() {
    if (cx_ < 0 || cy_ < 0 || cx_ >= w_.width || cy_ >= w_.height) return;
    double rf[15];
    zernike_radial_factors(0, R2_, rf);
    double v = 0;
    for (int k = 0; k < n_; ++k)
      if (zernike_term_kind[k] == ZK_SYM) v += c_[k] * (kReduced[k] < 0 ? 1.0 : rf[kReduced[k]]);
    put(at(cx_, cy_), v, sub_);
  }

 private:
  const double* c_;
  int n_;
  int32_t R2_;
  double R_;
  int cx_, cy_;
  windowInfo w_;
  int32_t* values_;
  int sub_;

  int32_t* at(int x, int y) const { return values_ + int64_t(y) * w_.width + x; }
};

void surface_fast(const double* coef, int32_t radius2, int center_x, int center_y, const windowInfo& w,
                  int n, int32_t* values, int subtract) {
  const int32_t R2 = radius2 < 0 ? ((std::min(w.width, w.height) >> 1) * (std::min(w.width, w.height) >> 1))
                                 : radius2;
  int cx = center_x, cy = center_y;
  if (center_x == -1 && center_y == -1) {
    cx = w.x + ((w.width - 1) >> 1);
    cy = w.y + ((w.height - 1) >> 1);
  }
  const int64_t X = zernike_window_radius2(&w, cx, cy, R2);
  if (X == 0) return;
  cx -= w.x;
  cy -= w.y;
  const int l = int(std::sqrt(double(X))) + 1;
  FastSurface s(coef, n, R2, cx, cy, w, values, subtract);
  bool aborted = false;
  for (int i = 2; i <= l && !aborted; ++i) {
    if (tb_check_abort(nullptr)) {
      aborted = true;
      break;
    }
    for (int j = 1; j < i && int64_t(i) * i + int64_t(j) * j <= X; ++j) s.group(i, j, 8);
  }
  for (int d = 1; d <= l && !aborted && int64_t(d) * d <= X; ++d) {
    if (tb_check_abort(nullptr)) {
      aborted = true;
      break;
    }
    s.group(d, 0, 4);
  }
  for (int d = 1; d <= l && !aborted && 2 * int64_t(d) * d <= X; ++d) {
    if (tb_check_abort(nullptr)) {
      aborted = true;
      break;
    }
    s.group(d, d, 4);
  }
  s.centre();
}

}  // namespace

int64_t zernike_window_radius2(const windowInfo* w, int cx, int cy, double R2) {
  int64_t best = 0;
  for (int y = w->y; y < w->y + w->height; ++y) {
    const int64_t dy = cy - y, dy2 = dy * dy;
    if (double(dy2) > R2) continue;
    const double half = std::sqrt(R2 - double(dy2));
    const int64_t lo = std::max<int64_t>(w->x, int64_t(std::ceil(cx - half)));
    const int64_t hi = std::min<int64_t>(w->x + w->width - 1, int64_t(std::floor(cx + half)));
    // The farthest point of the row lies at an end of its run within R2; the chord ends are
    // rounded, so step inward until within R2.
    for (int64_t x = lo; x <= hi; ++x) {
      const int64_t d = (cx - x) * (cx - x) + dy2;
      if (double(d) <= R2) {
        if (d > best) best = d;
        break;
      }
    }
    for (int64_t x = hi; x >= lo; --x) {
      const int64_t d = (cx - x) * (cx - x) + dy2;
      if (double(d) <= R2) {
        if (d > best) best = d;
        break;
      }
    }
  }
  return best;
}

int zernike_surface(datamat* m, const zerngenInfo* gen, int subtract) {
  if (gen->nterms >= 37) return zernike_surface_37(m, gen, subtract);
  const int n = std::clamp<int>(gen->nterms, 3, 37);
  double coef[kZernikeMaxTerms] = {};
  std::copy(gen->coef, gen->coef + n, coef);
  // The map's own window is its whole matrix, row after row: the evaluator addresses it directly,
  // with no table of rows shared between calls, so surfaces may be evaluated on several threads
  // at once.
  if (!subtract) mt_fill(m, kNoData);
  surface_fast(coef, gen->radius2, gen->center_x, gen->center_y, m->window, std::min(n, 36), m->matrix, subtract);
  return 0;
}

int zernike_surface_37(datamat* m, const zerngenInfo* gen, int subtract) {
  const int n = std::clamp<int>(gen->nterms, 3, 37);
  if (!subtract) mt_fill(m, kNoData);
  const windowInfo& w = m->window;
  // The call's own row table (the polar table below is still one evaluation's at a time).
  std::vector<int32_t*> rows(size_t(std::max<int>(w.height, 0)));
  mt_get_data_rows(m, nullptr, rows.data());
  const double mn = std::min(w.width, w.height);
  const double R2 = gen->radius2 < 0 ? mn * mn / 4 : double(gen->radius2);
  int cx = w.width / 2, cy = w.height / 2;
  if (gen->center_x >= 0 && gen->center_y >= 0) {
    cx = gen->center_x - w.x;
    cy = gen->center_y - w.y;
  }
  const double R = std::sqrt(R2);
  if (!(R > 0)) return 0;  // no circle: nothing is defined
  if (int err = zernike_polar_table(w.height, w.width, cx, cy)) return err;
  zernike_polar_cursor.inv_R = 1.0 / R;
  int j = zernike_order_index(n);
  if (zernike_order_terms(j) != n) ++j;
  const zernike_terms_fn eval = zernike_term_evaluators[j];
  // Each point on its own: rows in bands on the shared workers for a large map (the polar table
  // is built and only read from here on), the same values on any number of threads.
  auto band = [&](int32_t first, int32_t end) {
    double z[kZernikeMaxTerms];
    z[0] = 1.0;
    for (int y = first; y < end; ++y) {
      zernikePolarCursor c = zernike_cursor_at_row(y);
      int32_t* row = rows[y];
      for (int x = 0; x < w.width; ++x, ++c.col) {
        if (zernike_cursor_entry(c).r > R) continue;
        if (subtract && !dm_valid(row[x])) continue;
        eval(&c, z);
        double v = 0;
        for (int k = 0; k < n; ++k) v += gen->coef[k] * z[k];
        mt_store_surface_value(&row[x], std::trunc(v), subtract);
      }
    }
  };
  if (int64_t(w.width) * w.height < kZernike37ThreadedPoints)
    band(0, w.height);
  else
    u_parallel_bands(w.height, 8, band);
  return 0;
}
