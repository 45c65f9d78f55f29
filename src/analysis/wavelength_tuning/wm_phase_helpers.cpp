/*
 * Fills a per-frame array with the phase of a linear ramp, or replaces its values by their fitted
 * parabola; the wave monitor's two entry points simply forward to these.
 */
#include "analysis/wavelength_tuning/wm_phase_helpers.h"

#include <numbers>

#include "core/errors.h"
#include "core/fit/point_pair_fits.h"
#include "core/record_alloc.h"
#include "core/result_records.h"

int wm_ideal_phase_pf(dbl_ary* phase, double opd, double range, int32_t n) {
  if (n <= 0) return ERR_INVALID_PARAM;
  if (int err = dm_resize_dbl_ary(phase, n, 0)) return err;
  constexpr double c = 299792458.0;
  // The ramp starts at 0 and stops one step short of the full range: with range * opd = c and n =
  // 4 it gives 0, -pi/2, -pi, -3pi/2.
  for (int32_t i = 0; i < n; ++i) phase->items[i] = -(2 * std::numbers::pi * i * range * opd) / (n * c);
  phase->count = n;
  return 0;
}

int u_quad_smooth_ary(dbl_ary* a) {
  flt_pnt2_ary pts;
  dm_init_flt_pnt2_ary(&pts);
  pts.count = a->count;
  if (int err = dm_alloc_flt_pnt2_ary(&pts)) return err;
  for (int32_t i = 0; i < a->count; ++i) pts.items[i] = {float(i), float(a->items[i])};
  curvInfo fit{};
  u_fit_parabola(2, &pts, &fit);
  for (int32_t i = 0; i < a->count; ++i) a->items[i] = fit.x2_coef * i * i + fit.x_coef * i + fit.offset;
  dm_free_flt_pnt2_ary(&pts);
  return 0;
}

int wm_filter_intensity_variation(dbl_ary* factors) { return u_quad_smooth_ary(factors); }

int wm_gen_phase_ramp(dbl_ary* phase, double monitorOpd, double tuneRange, int32_t count) {
  return wm_ideal_phase_pf(phase, monitorOpd, tuneRange, count);
}
