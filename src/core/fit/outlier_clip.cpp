/*
 * Finds outliers on a scratch copy of the map: a fitted surface is taken out of the copy, the
 * residuals are clipped or despiked by the fit's rms, and each further pass fits again to what is
 * left. The map is touched last, when mt_invalidate_where_invalid carries over the points the copy
 * has lost. The percentile band and the spike removal about a fit work on the map itself instead,
 * so there the order of fitting, clipping and restoring decides what the map holds after an error.
 */
#include "core/fit/outlier_clip.h"

#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/spike_removal.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/window.h"

namespace {

// trunc(v) as a 32-bit threshold, saturated.
int32_t threshold(double v) {
  // Written as not-greater so that NaN lands here too and becomes 0. Saturating first matters
  // because converting a double outside the int32 range is undefined.
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return int32_t(v);
}


int clip_pass(datamat* t, double rms, double factor, uint8_t clip_low, uint8_t clip_high) {
  // The copy holds residuals about 0, hence limits on both sides of it: an rms of 12.4 and a
  // factor of 3 give trunc(37.2) = 37 and a band of -37 to 37.
  const int32_t lim = threshold(rms * factor);
  if (clip_low && clip_high) return mt_clip_range(t, nullptr, -lim, lim);
  if (clip_high) return mt_clip_above(t, nullptr, lim);
  if (clip_low) return mt_clip_below(t, nullptr, -lim);
  return ERR_INVALID_PARAM;
}

// first_type is used in the first pass and later_type after it; a failing first pass of the robust
// plane retries with the least-squares plane.
int outliers(datamat* m, const windowInfo* w, int first_type, int later_type, double factor, uint8_t clip_low,
             uint8_t clip_high, int passes) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  if (!w) w = &m->window;
  else if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  // No passes means success with nothing clipped, but only after the map and window have been
  // checked.
  if (passes <= 0) return 0;
  DataOwner t;
  t.m.window = *w;
  int err = dm_alloc_data(&t.m);
  if (!err) err = mt_extract(m, &t.m);
  for (int pass = 0; !err && pass < passes; ++pass) {
    surfInfo fit;
    const int type = pass == 0 ? first_type : later_type;
    err = u_fit_remove(&t.m, type, &fit);
    // The two types differ only when called from mt_clip_outliers, so this second try happens in
    // its first pass alone; mt_clip_outliers_fit gets the error of its fit back.
    if (err && type == FIT_MODE_PLANE && first_type != later_type) err = u_fit_remove(&t.m, FIT_PLANE, &fit);
    if (!err) err = clip_pass(&t.m, fit.rms, factor, clip_low, clip_high);
  }
  // The copy's heights are residuals by now; only its pattern of missing points is of use to the
  // map.
  if (!err) err = mt_invalidate_where_invalid(m, &t.m);
  return err;
}

}  // namespace

int mt_clip_outliers(datamat* m, const windowInfo* w, double factor, uint8_t clip_low, uint8_t clip_high,
                     int passes) {
  return outliers(m, w, FIT_MODE_PLANE, FIT_PLANE, factor, clip_low, clip_high, passes);
}

int mt_clip_outliers_fit(datamat* m, const windowInfo* w, int type, double factor, uint8_t clip_low,
                         uint8_t clip_high, int passes) {
  return outliers(m, w, type, type, factor, clip_low, clip_high, passes);
}

// Each pass fits the residuals the pass before left, so both thresholds follow the rms of the
// current fit and usually tighten from pass to pass.
int mt_clip_outliers_spikes(datamat* m, int type, uint8_t spike_flag, double spike_factor, double clip_factor,
                            int passes) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  DataOwner t;
  int err = dm_clone(m, &t.m);
  for (int pass = 0; !err && pass < passes; ++pass) {
    surfInfo fit;
    err = u_fit_remove(&t.m, type, &fit);
    // Spikes go before the clip, yet both thresholds use the rms measured before either step of
    // this pass.
    if (!err && spike_flag == 1) err = mt_remove_spikes(&t.m, threshold(spike_factor * fit.rms));
    if (!err && clip_factor > 0) {
      const int32_t c = threshold(fit.rms * clip_factor);
      err = mt_clip_range(&t.m, nullptr, -c, c);
    }
  }
  if (!err) err = mt_invalidate_where_invalid(m, &t.m);
  return err;
}

int mt_percentile_band(datamat* m, double low, double high, uint8_t plane_flag) {
  // Stated as what must hold and then negated, so that a NaN percentage is refused as well.
  if (!(high > 0 && high <= 100 && low >= 0 && low < high)) return ERR_PARAM_OUT_OF_RANGE;
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  // untouched keeps the original heights and validity to the end; work keeps original heights too,
  // but later loses the rejected points and feeds the plane fit.
  DataOwner untouched, work;
  int err = dm_clone(m, &untouched.m);
  if (!err) err = dm_clone(m, &work.m);
  if (!err) err = u_fit_remove(m, FIT_CYLINDER, nullptr);
  // The percentile function counts its first percentage from the top: asking it for 100 - high
  // gives the height at the high percentage from the bottom, so that low and high bound a band.
  int32_t h_hi = 0, h_lo = 0;
  // The limits are heights of the residual map, so they must be measured and applied before any
  // original height returns. A high of 95 is passed as 5.
  if (!err) err = mt_percentile_heights(m, &m->window, 100 - high, &h_hi, low, &h_lo, 1);
  if (!err) err = mt_clip_below(m, nullptr, h_lo);
  if (!err) err = mt_clip_above(m, nullptr, h_hi);
  // Now work holds original heights at the kept points only, which is what the plane below is
  // fitted to.
  if (!err) err = mt_invalidate_where_invalid(&work.m, m);
  if (err) return err;
  const int64_t n = int64_t(m->window.width) * m->window.height;
  if (!plane_flag) {
    // m still holds residuals here: a valid point takes its original height back, a clipped one
    // stays without a value.
    for (int64_t i = 0; i < n; ++i) m->matrix[i] = m->matrix[i] < kNoDataMin ? untouched.m.matrix[i] : m->matrix[i];
    return 0;
  }
  surfInfo plane;
  err = fi_fit_poly_surf(&work.m, nullptr, FIT_PLANE, &plane, nullptr);
  // With the fit made, work's heights are no longer needed, so its matrix is reused for the plane.
  if (!err) err = mt_generate_fit_surface(&work.m, &plane);
  if (err) return err;
  // Validity is taken from untouched rather than m, so points rejected by the band get a plane
  // height as well.
  for (int64_t i = 0; i < n; ++i) m->matrix[i] = untouched.m.matrix[i] < kNoDataMin ? work.m.matrix[i] : kNoData;
  return 0;
}

int mt_remove_spikes_about_fit(datamat* m, double factor) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  surfInfo fit{};
  double rms = 0;
  int err = fi_fit_poly_surf(m, nullptr, FIT_CYLINDER, &fit, &rms);
  if (err) return err;
  // From here until the second subtraction the map holds residuals, so a return in between would
  // lose the shape.
  err = mt_subtract_fit(m, &m->window, &fit, 0, 0);
  if (err) return err;
  const int spike_err = mt_remove_spikes(m, threshold(factor * rms));
  // The shape goes back even when the removal failed, so that the map keeps its heights.
  mt_negate_fit(&fit);
  // The fit is negated by now, so subtracting it adds the shape back.
  err = mt_subtract_fit(m, &m->window, &fit, 0, 0);
  return spike_err ? spike_err : err;
}
