/*
 * Builds each result map with the output as accumulator: it takes one input's window, then
 * whole-map operations add, scale or subtract the other inputs. homog_fc_tilt_correct instead
 * edits C in place after fitting a plane to both maps. The first failing step returns its code at
 * once, so an output can be left holding an intermediate result.
 */
#include "analysis/wavelength_tuning/homog_kernels.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {

constexpr int32_t kLo = -67108864, kHi = 67108863;

// The output over w, every point invalid.
int invalid_over(datamat* out, const windowInfo& w) {
  if (int err = dm_resize_data(out, &w, 1)) return err;
  std::fill(out->matrix, out->matrix + wn_area(w), kNoData);
  return 0;
}

// Gives 0 or one fixed code, so callers can join several checks with | and still return a valid
// error.
int need(const datamat* m) { return m && m->matrix ? 0 : ERR_INVALID_PARAM; }

}  // namespace

int homog_fc_tilt_correct(const datamat* R, datamat* C, int mode, float s, double r, int print) {
  if (int err = need(R) | need(C)) return err;
  surfInfo fr{}, fc{};
  if (int err = fi_fit_poly_surf(R, &R->window, FIT_PLANE, &fr, nullptr)) return err;
  if (int err = fi_fit_poly_surf(C, &C->window, FIT_PLANE, &fc, nullptr)) return err;
  // P holds only the tilt difference: with x slopes of 5 in C and 2 in R it is 3, and subtracting
  // it leaves C with 2. Its offset stays 0.
  surfInfo P{};
  P.type = fc.type;
  P.x_coef = fc.x_coef - fr.x_coef;
  P.y_coef = fc.y_coef - fr.y_coef;
  P.center_x = fc.center_x;
  P.center_y = fc.center_y;
  if (print) {
    const double q = mode == 2 ? 131072 : mode == 1 ? 32768 : 4096;
    dataExtent e{};
    if (int err = mt_data_extent(R, &R->window, &e)) return err;
    // Counts per pixel over q, times s, is height per pixel; dividing by r gives a slope, equal to
    // the angle while small.
    const double angle = std::sqrt(P.x_coef * P.x_coef + P.y_coef * P.y_coef) * s / (q * r);
    tb_printf("cavity correction angle  %e \n", angle);
  }
  return mt_subtract_fit(C, &C->window, &P, kLo, kHi);
}

int homog_calc_hom(datamat* H, const datamat* A, const datamat* B, const datamat* C, const datamat* D, double k) {
  if (int err = need(A) | need(B) | need(C) | need(D) | (H ? 0 : ERR_INVALID_PARAM)) return err;
  // This overwrites H before the inputs' points are read, so H must not be one of the inputs.
  if (int err = invalid_over(H, D->window)) return err;
  if (!same_window(C->window, H->window)) return ERR_WINDOWS_MISMATCHED;
  // With A 100, B 50, C 10, D 20 and k 2, a point of H goes 10, 30, 20, 40, 60.
  if (int err = mt_copy(C, H)) return err;
  if (!same_window(D->window, H->window)) return ERR_WINDOWS_MISMATCHED;
  if (int err = mt_add_to(D, H)) return err;
  if (int err = mt_subtract(B, H, H, kLo, kHi)) return err;
  if (int err = mt_multiply(H, k, kLo, kHi)) return err;
  return mt_subtract(A, H, H, kLo, kHi);
}

int homog_calc_wedge(const datamat* X, const datamat* Y, const datamat* Z, datamat* W) {
  if (int err = need(X) | need(Y) | need(Z) | (W ? 0 : ERR_INVALID_PARAM)) return err;
  if (int err = invalid_over(W, Z->window)) return err;
  if (int err = mt_subtract(X, Z, W, kLo, kHi)) return err;
  // For X 10, Y 4 and Z 9 a point goes 1, then -3, and the negation gives 3.
  if (int err = mt_subtract_in_place(W, Y, kLo, kHi)) return err;
  return mt_negate(W);
}

int homog_calc_trans_rslt(const datamat* X, const datamat* Y, datamat* W) {
  if (int err = need(X) | need(Y) | (W ? 0 : ERR_INVALID_PARAM)) return err;
  if (int err = dm_resize_data(W, &Y->window, 1)) return err;
  if (int err = mt_copy(Y, W)) return err;
  return mt_subtract_in_place(W, X, kLo, kHi);
}

int homog_calc_back(const datamat* X, const datamat* Y, datamat* W) {
  if (int err = need(X) | need(Y) | (W ? 0 : ERR_INVALID_PARAM)) return err;
  if (int err = invalid_over(W, Y->window)) return err;
  return mt_subtract(Y, X, W, kLo, kHi);
}
