/*
 * Fits a quartic surface in x and y to the valid points of a height map through the normal
 * equations, and subtracts such a surface from a map or writes it into one. The fit gathers power
 * sums row by row, picks the matrix entries out of them with the two exponent tables, solves and
 * fills the record. Removal and generation evaluate that record through the same tables, so both
 * tables and coef must keep one term order.
 */
#include "analysis/texture/fits/poly4_surface.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "analysis/kernels/map_curve_ops.h"
#include "analysis/texture/statistics/map_window.h"
#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/fit/surface_fit.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_loops.h"
#include "core/window.h"

namespace {

// Powers of x and y of each term.
constexpr int kPowX[kPoly4Terms] = {0, 1, 0, 2, 3, 4, 0, 0, 0, 1, 2, 3, 2, 1, 1};
constexpr int kPowY[kPoly4Terms] = {0, 0, 1, 0, 0, 0, 2, 3, 4, 1, 1, 1, 2, 2, 3};
constexpr int kMoment = 9;  // powers 0..8 of the normal matrix's moments

double surface_at(const double* c, double x, double y) {
  double px[5] = {1, x, x * x, x * x * x, x * x * x * x}, py[5] = {1, y, y * y, y * y * y, y * y * y * y};
  double v = 0;
  for (int k = 0; k < kPoly4Terms; ++k) v += c[k] * px[kPowX[k]] * py[kPowY[k]];
  return v;
}

}  // namespace

int fi_poly4_surface(const datamat* m, const windowInfo* w, poly4Info* fit) {
  if (int err = analysis::examined_window(m, &w)) return err;
  std::memset(fit, 0, sizeof *fit);
  wn_center(w, &fit->center_x, &fit->center_y);
  // Moments sum x^i y^j z^k: built row by row from the row's sums of powers of x.
  double mom[kMoment][kMoment] = {}, zmom[5][5] = {}, zz = 0;
  int64_t n = 0;
  // The values enter less the first valid one (the constant term gets it back): a large piston
  // would otherwise swamp the residual in zz - x.b.
  const int32_t ref = analysis::window_empty(*w) ? 0 : fi_window_reference(m, w);
  if (!analysis::window_empty(*w)) {
    auto rows = mt_loops::rows_of(m, w);
    for (int r = 0; r < w->height; ++r) {
      const int32_t* p = rows.row(r);
      double rx[kMoment] = {}, rz[5] = {};
      for (int c = 0; c < w->width; ++c) {
        if (p[c] >= kNoDataMin) continue;
        // The difference is taken in 64 bits because two int32 values can lie further apart than
        // int32 reaches.
        const double x = double(w->x + c - fit->center_x), z = double(int64_t(p[c]) - ref);
        double xp = 1;
        for (int i = 0; i < kMoment; ++i, xp *= x) {
          rx[i] += xp;
          if (i < 5) rz[i] += z * xp;
        }
        zz += z * z;
        ++n;
      }
      const double y = double(w->y + r - fit->center_y);
      double yp = 1;
      for (int j = 0; j < kMoment; ++j, yp *= y) {
        // Two terms of degree 4 multiply to degree 8 at most, so the 45 moments with i + j < 9 are
        // enough. y is constant along a row, which lets the row's x sums be scaled once instead of
        // per point.
        for (int i = 0; i + j < kMoment; ++i) mom[i][j] += rx[i] * yp;
        if (j < 5)
          for (int i = 0; i + j < 5; ++i) zmom[i][j] += rz[i] * yp;
      }
    }
  }
  fit->npoints = int32_t(n);
  if (n < kPoly4Terms) return ERR_NOT_ENOUGH_DATA;
  double a[kPoly4Terms * kPoly4Terms], b[kPoly4Terms], x[kPoly4Terms];
  for (int r = 0; r < kPoly4Terms; ++r) {
    // Multiplying two terms adds their powers: x^3 y (term 11) against y^2 (term 6) reads
    // mom[3][3].
    for (int c = 0; c < kPoly4Terms; ++c) a[r * kPoly4Terms + c] = mom[kPowX[r] + kPowX[c]][kPowY[r] + kPowY[c]];
    b[r] = zmom[kPowX[r]][kPowY[r]];
  }
  if (fi_solve_normal(kPoly4Terms, kPoly4Terms, a, x, b)) return ERR_NO_UNIQUE_SOLUTION;
  // At the least-squares solution the residual sum of squares is zz - x.b, which saves a second
  // pass over the map. It is formed before ref returns to x[0], since zz and b belong to the
  // shifted values.
  double explained = 0;
  for (int k = 0; k < kPoly4Terms; ++k) explained += x[k] * b[k];
  // With exactly as many points as terms the residual has no degrees of freedom: report 0.
  fit->rms = n > kPoly4Terms ? double(float(std::sqrt(std::fabs(zz - explained) / double(n - kPoly4Terms)))) : 0.0;
  x[0] += ref;
  std::memcpy(fit->coef, x, sizeof x);
  return 0;
}

int poly4_surface_remove(datamat* m, const windowInfo* w, const poly4Info* fit) {
  if (int err = analysis::examined_window(m, &w)) return err;
  if (analysis::window_empty(*w)) return 0;
  int16_t left, top, right, bottom;
  wn_offsets(w, fit->center_x, fit->center_y, &left, &top, &right, &bottom);
  const int64_t stride = m->window.width;
  int32_t* first = m->matrix + (int64_t(w->y) - m->window.y) * stride + (w->x - m->window.x);
  for (int r = 0; r < w->height; ++r) {
    int32_t* p = first + r * stride;
    const double y = top + r;
    for (int c = 0; c < w->width; ++c) {
      if (p[c] >= kNoDataMin) continue;
      const double v = surface_at(fit->coef, left + c, y);
      // Adding a half away from zero and truncating treats both signs alike: 2.5 gives 3 and -2.5
      // gives -3.
      mt_store_surface_value(&p[c], std::trunc(v < 0 ? v - 0.5 : v + 0.5), 1);
    }
  }
  return 0;
}

// Works by subtracting the negated surface from a zeroed map: where the surface is 7, 0 - (-7)
// leaves 7.
int poly4_surface_generate(datamat* m, const poly4Info* fit) {
  if (!m) return ERR_INVALID_PARAM;
  poly4Info neg = *fit;
  for (double& c : neg.coef) c = -c;
  mt_fill(m, 0);
  return poly4_surface_remove(m, nullptr, &neg);
}

void poly4_info_flip_y(poly4Info* fit, int32_t a) {
  // These are the terms with y to the power 1 or 3; even powers do not change sign with y.
  for (int k : {2, 7, 9, 10, 11, 14}) fit->coef[k] = -fit->coef[k];
  if (fit->center_y != -1) fit->center_y = int16_t(a - fit->center_y);
}
