/*
 * Turns each pixel's trace over the buckets into a length through a spectrum taken against the
 * monitor phase, then sorts the lengths of a window and takes the middle one. The window routine
 * calls the pixel routine once per pixel; saturated and flat pixels drop out, while another error
 * ends the run. A separate routine fits a window given in one camera geometry to the
 * acquisition's.
 */
#include "analysis/chirp_cavity.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "analysis/wavelength_tuning/point_extraction.h"
#include "analysis/texture/spectra/uneven_spectrum.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"

int u_cmp_double(const void* a, const void* b) {
  const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int ac_wm_chirp_pixel_opd(const fbmat* fb, const dbl_ary* phase, int32_t n, int32_t packed, double L, double* out) {
  // Written as !(L > 0) so that a NaN length is refused along with zero and negative ones before L
  // is used as a divisor.
  if (n < 2 || n > kMaxTrace || phase->count < n || !(L > 0)) return ERR_INVALID_PARAM;
  std::vector<double> trace(static_cast<size_t>(n)), f(kChirpFrequencies), amplitude(kChirpFrequencies);
  int8_t saturated = 0;
  if (int err = mt_pt_trace_fb(fb, packed, 1, 0, n, trace.data(), &saturated)) return err;
  if (saturated) return ERR_AC_OVER_SATURATION;
  // A flat trace has no strongest frequency: its spectrum is zero but for rounding.
  const auto [lo, hi] = std::minmax_element(trace.begin(), trace.end());
  if (*lo == *hi) return ERR_CHIRP_NO_VAL_CAL_PIXELS;
  double mean = 0;
  nonuniform_remove_mean(trace.data(), n, phase->items, &mean);
  linspace_zero(kChirpFrequencies, 8 / L, f.data());
  double peak = 0;
  if (int err = nonuniform_spectrum(trace.data(), phase->items, n, 0, 8 / L, kChirpFrequencies, 1, 1,
                                    amplitude.data(), &peak))
    return err;
  // The search takes the first amplitude of exactly 1.0, so it relies on the spectrum coming back
  // scaled to its strongest value.
  const auto at = std::find(amplitude.begin(), amplitude.end(), 1.0);
  if (!(peak > 0) || at == amplitude.end()) return ERR_CHIRP_NO_VAL_CAL_PIXELS;
  *out = L / 2 * f[size_t(at - amplitude.begin())];
  return 0;
}

int ac_wm_chirp_calc_cav_opd(const fbmat* fb, const dbl_ary* phase, const windowInfo* w, double L, double* out) {
  const int32_t n = fb->n_buckets;
  if (phase->count < n) {
    tb_printf("%s: mon phase array invalid, p_da_ppf->npoints = %d, fbmat->n_buckets = %d\n",
              "ac_wm_chirp_calc_cav_opd", phase->count, n);
    return ERR_INVALID_PARAM;
  }
  std::vector<double> values;
  for (int r = 0; r < w->height; ++r)
    for (int c = 0; c < w->width; ++c) {
      // Row in the high half, column in the low: x = 5, y = 2 packs to 0x00020005. The uint16_t
      // casts keep a negative column's sign bits out of the row.
      const int32_t packed = int32_t((uint32_t(uint16_t(w->y + r)) << 16) | uint16_t(w->x + c));
      double v = 0;
      const int err = ac_wm_chirp_pixel_opd(fb, phase, n, packed, L, &v);
      if (err == ERR_AC_OVER_SATURATION || err == ERR_CHIRP_NO_VAL_CAL_PIXELS) continue;
      if (err) return err;
      values.push_back(v);
    }
  if (values.empty()) return ERR_CHIRP_CAL_PIXEL_SATURATED;
  std::qsort(values.data(), values.size(), sizeof(double), u_cmp_double);
  *out = values[values.size() / 2];
  return 0;
}

int ac_wm_scale_cls_window(const sysInfo* si, int32_t ref_w, int32_t ref_h, windowInfo* w) {
  if (!si || !w || ref_w == 0 || ref_h == 0) return ERR_INVALID_PARAM;
  const int sub = si->acqSubsample > 0 ? si->acqSubsample : 1;
  const double W = si->acqWidth / sub, H = si->acqHeight / sub;
  int32_t x = int32_t(W / ref_w * w->x), y = int32_t(H / ref_h * w->y);
  // With W = 500, ref_w = 1000 and a window 8 wide at x = 10, x scales to 5, which is below 8, and
  // so becomes 13.
  if (x < w->width) x += w->width;
  if (y < w->height) y += w->height;
  w->x = int16_t(x), w->y = int16_t(y);
  return 0;
}
