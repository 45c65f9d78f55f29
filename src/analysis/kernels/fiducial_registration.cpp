/*
 * Fits the mapping from current to loaded positions by solving normal equations, then walks the
 * output grid and pulls each value back from the loaded map. The registration entry point first
 * tries the shortcut for identical pairs, then calls the fit, which leaves coefficients and
 * residuals in the caller's fidXform for the resampling loop. The caller sets n_pairs beforehand,
 * since the fits read it and never write it.
 */
#include "analysis/kernels/fiducial_registration.h"

#include <algorithm>
#include <cmath>

#include "analysis/kernels/resampling.h"
#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

void apply(const fidXform& f, bool similarity, double x, double y, double* xo, double* yo) {
  if (similarity) {
    *xo = f.sim_c * x - f.sim_s * y + f.shift_x;
    *yo = f.sim_s * x + f.sim_c * y + f.shift_y;
  } else {
    *xo = f.aff_ax * x + f.aff_ay * y + f.shift_x;
    *yo = f.aff_bx * x + f.aff_by * y + f.shift_y;
  }
}

// Distances are measured after mapping, so they are in loaded pixels. Errors of 3 and 4 give
// max_resid 4 and rms_resid sqrt(12.5), about 3.54.
void residuals(const double* cx, const double* cy, const double* lx, const double* ly, bool similarity,
               fidXform* f) {
  double worst = 0, sum2 = 0;
  for (int i = 0; i < f->n_pairs; ++i) {
    double x, y;
    apply(*f, similarity, cx[i], cy[i], &x, &y);
    double e = std::hypot(x - lx[i], y - ly[i]);
    worst = std::max(worst, e);
    sum2 += e * e;
  }
  f->max_resid = worst;
  f->rms_resid = f->n_pairs > 0 ? std::sqrt(sum2 / f->n_pairs) : 0.0;
}

// The comparison is exact, without tolerance, and zero pairs count as coinciding.
bool all_coincide(const double* cx, const double* cy, const double* lx, const double* ly, int n) {
  for (int i = 0; i < n; ++i)
    if (cx[i] != lx[i] || cy[i] != ly[i]) return false;
  return true;
}

}  // namespace

int fi_fit_similarity(const double* cx, const double* cy, const double* lx, const double* ly, fidXform* f) {
  int n = f->n_pairs;
  if (n < 0 || n > kMaxFiducialPairs) return ERR_PARAM_OUT_OF_RANGE;
  double sx = 0, sy = 0, q = 0, u = 0, v = 0, slx = 0, sly = 0;
  for (int i = 0; i < n; ++i) {
    sx += cx[i];
    sy += cy[i];
    q += cx[i] * cx[i] + cy[i] * cy[i];
    u += cx[i] * ly[i] - cy[i] * lx[i];
    v += cx[i] * lx[i] + cy[i] * ly[i];
    slx += lx[i];
    sly += ly[i];
  }
  constexpr int kLd = 6;
  double a[4 * kLd] = {};
  // Unknowns in order: sim_s, sim_c, shift_x, shift_y. Pairs (0,0) to (1,1) and (2,0) to (1,3)
  // give q 4, sx 2, u 6, v 2, slx 2, sly 4, hence s 1, c 0 and shift (1, 1), a quarter turn.
  const double rows[4][4] = {{q, 0, -sy, sx}, {0, q, sx, sy}, {-sy, sx, double(n), 0}, {sx, sy, 0, double(n)}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a[r * kLd + c] = rows[r][c];
  const double b[4] = {u, v, slx, sly};
  double x[4];
  int err = fi_solve_normal(4, kLd, a, x, b);
  if (err) return err;
  f->sim_s = x[0];
  f->sim_c = x[1];
  f->shift_x = x[2];
  f->shift_y = x[3];
  residuals(cx, cy, lx, ly, true, f);
  return 0;
}

int fi_fit_affine(const double* cx, const double* cy, const double* lx, const double* ly, fidXform* f) {
  int n = f->n_pairs;
  if (n < 0 || n > kMaxFiducialPairs) return ERR_PARAM_OUT_OF_RANGE;
  double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0;
  double bx[3] = {}, by[3] = {};
  for (int i = 0; i < n; ++i) {
    sxx += cx[i] * cx[i];
    sxy += cx[i] * cy[i];
    syy += cy[i] * cy[i];
    sx += cx[i];
    sy += cy[i];
    bx[0] += cx[i] * lx[i];
    bx[1] += cy[i] * lx[i];
    bx[2] += lx[i];
    by[0] += cx[i] * ly[i];
    by[1] += cy[i] * ly[i];
    by[2] += ly[i];
  }
  constexpr int kLd = 6;
  double a[3 * kLd] = {};
  // Both output coordinates share this matrix and differ only in the right side, so the second
  // solve relies on a being unchanged by the first. Collinear current positions make it singular.
  const double rows[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, double(n)}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r * kLd + c] = rows[r][c];
  double px[3], py[3];
  int err = fi_solve_normal(3, kLd, a, px, bx);
  if (!err) err = fi_solve_normal(3, kLd, a, py, by);
  if (err) return err;
  f->aff_ax = px[0];
  f->aff_ay = px[1];
  f->shift_x = px[2];
  f->aff_bx = py[0];
  f->aff_by = py[1];
  f->shift_y = py[2];
  residuals(cx, cy, lx, ly, false, f);
  return 0;
}

int fi_fit_fiducials(const double* cx, const double* cy, const double* lx, const double* ly, int similarity,
                     fidXform* f) {
  f->sim_s = f->sim_c = f->aff_ax = f->aff_ay = f->aff_bx = f->aff_by = f->shift_x = f->shift_y = 0;
  if (similarity) {
    if (f->n_pairs < 2) return ERR_PARAM_OUT_OF_RANGE;
    // Every failure of the inner fit becomes this one code, even its own check of the pair count.
    return fi_fit_similarity(cx, cy, lx, ly, f) ? ERR_INVALID_FIDUCIALS : 0;
  }
  if (f->n_pairs < 3) return ERR_PARAM_OUT_OF_RANGE;
  return fi_fit_affine(cx, cy, lx, ly, f) ? ERR_INVALID_FIDUCIALS : 0;
}

int mt_register_by_fiducials(const double* cx, const double* cy, const double* lx, const double* ly,
                             int similarity, fidXform* f, const datamat* loaded, datamat* out) {
  if (f->n_pairs > kMaxFiducialPairs || f->n_pairs < 0) return ERR_PARAM_OUT_OF_RANGE;
  // Tested before the minimum pair counts, so zero pairs or a single identical pair succeed here,
  // and f keeps whatever the caller had in it.
  if (all_coincide(cx, cy, lx, ly, f->n_pairs)) {
    // Filled first because the copy covers only the overlap; without overlap the result is all no
    // data and still a success.
    mt_fill(out, kNoData);
    windowInfo o;
    if (wn_intersect(&loaded->window, &out->window, &o) != 0 || o.width <= 0 || o.height <= 0) return 0;
    return mt_copy_window(loaded, &o, out, &o);
  }
  int err = fi_fit_fiducials(cx, cy, lx, ly, similarity, f);
  if (err) return err;
  const windowInfo& lw = loaded->window;
  // At least one pointer is requested, so an empty window does not ask for zero bytes.
  int32_t** rows = static_cast<int32_t**>(dm_alloc(size_t(lw.height > 0 ? lw.height : 1) * sizeof(int32_t*)));
  if (!rows) return ERR_NO_MEM;
  mt_get_data_rows(loaded, nullptr, rows);
  const windowInfo& ow = out->window;
  for (int32_t r = 0; r < ow.height; ++r) {
    int32_t* dst = out->matrix + int64_t(r) * ow.width;
    for (int32_t c = 0; c < ow.width; ++c) {
      double x, y;
      // The fit works in camera pixels, so the output origin is added before mapping and the
      // loaded origin subtracted after. With ow.x 100, c 5, a pure shift of 3 and lw.x 90, the
      // sample column is 18.
      apply(*f, similarity != 0, double(ow.x + c), double(ow.y + r), &x, &y);
      mt_bilinear_at(rows, x - lw.x, y - lw.y, &lw, &dst[c]);
    }
  }
  dm_free(rows);
  return 0;
}
