// The calibration pixel of a calibration-group window: the candidates, the choice by a spectral
// peak search or by the power at one expected frequency, and the refinement of its peaks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/texture/spectra/uneven_spectrum.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/window.h"

int wind_to_cg(const windowInfo* cg, const windowInfo* stack, const datamat* valid, ftpsi_param* p) {
  p->n_cand = 0;
  if (!cg) {
    tb_printf("Error, wind_to_cg: invalid wind_cg\n");
    return ERR_INVALID_PARAM;
  }
  if (!stack) {
    tb_printf("Error, wind_to_cg: acq window\n");
    return ERR_INVALID_PARAM;
  }
  if (!wn_inside(cg, stack)) {
    tb_printf("Error, wind_to_cg: wind_CG and acq window mismatched.\n");
    return ERR_FTPSI_CAL_PIXEL_INVALID_REGION;
  }
  const int vs = wn_compare(&valid->window, stack);
  if (vs != WN_EQUAL && vs != WN_B_IN_A) {
    tb_printf("Eror, wind_to_cg: mask window and acq window mismatched.\n");
    return ERR_WINDOWS_MISMATCHED;
  }
  if (cg->height <= 0 || cg->width <= 0) return ERR_FTPSI_CAL_PIXEL_INVALID_REGION;
  int32_t n = 0;
  for (int y = cg->y; y < cg->y + cg->height; ++y)
    for (int x = cg->x; x < cg->x + cg->width; ++x) {
      const int32_t v = valid->matrix[size_t(y - valid->window.y) * valid->window.width + (x - valid->window.x)];
      if (!dm_valid(v)) continue;
      if (!p->cand_list || n >= p->max_cand) {
        tb_printf("wind_to_cg: wind_cg too large\n");
        p->n_cand = n;
        return ERR_PARAM_OUT_OF_RANGE;
      }
      p->cand_list[n++] = ftpsi_pack(x, y);
    }
  if (n == 0) return ERR_FTPSI_CAL_PIXEL_INVALID_REGION;
  p->n_cand = n;
  return 0;
}

namespace {

// The candidate list belongs to the record: zeroed when there, else made with max_cand places.
int provide_candidates(ftpsi_param* p) {
  if (p->max_cand <= 0) return ERR_PARAM_OUT_OF_RANGE;
  if (!p->cand_list) {
    p->cand_list = static_cast<int32_t*>(dm_alloc(size_t(p->max_cand) * sizeof(int32_t)));
    if (!p->cand_list) return ERR_NO_MEM;
  }
  std::fill(p->cand_list, p->cand_list + p->max_cand, 0);
  return 0;
}

void print_candidates(const ftpsi_param* p) {
  if (!p->debug) return;
  for (int32_t i = 0; i < p->n_cand; ++i)
    tb_printf("Calibration pixel candidates:  (x: %d,y: %d) \n", ftpsi_x(p->cand_list[i]), ftpsi_y(p->cand_list[i]));
}

}  // namespace

int list_cal_pixel_candidates(const fbmat* fb, ftpsi_param* p, const windowInfo* cg, const datamat* valid) {
  if (int err = provide_candidates(p)) return err;
  if (int err = wind_to_cg(cg, &fb->window, valid, p)) return err;
  print_candidates(p);
  return 0;
}

int find_cal_pixel_peaks(const fbmat* fb, const ftpsi_param* p, double* pos, double* value, int32_t* pixel) {
  const double k_top = 2 * p->cav_len / p->mon_opd;
  double lo = 0, hi = 1.5 * k_top;
  const double tol = p->cav_len_tol_pct;
  if (p->n_peaks == 1 && tol != HUGE_VAL && tol >= 0 && tol <= 100) lo = (1 - tol / 100) * k_top, hi = (1 + tol / 100) * k_top;
  const int32_t ns = p->n_spec;
  if (ns <= 0 || p->n_peaks <= 0 || p->n_peaks > kFtpsiMaxPeaks) return ERR_PARAM_OUT_OF_RANGE;
  std::vector<double> axis(static_cast<size_t>(ns)), amp(static_cast<size_t>(ns)), trace(static_cast<size_t>(std::max(p->n_frames, 1)));
  linspace(ns, lo, hi, axis.data());
  bool chosen = false, all_saturated = true;
  double best_power = 0, best_quality = 1.0;
  for (int32_t c = 0; c < p->n_cand; ++c) {
    const int32_t px = p->cand_list[c];
    int8_t saturated = 0;
    if (int err = ftpsi_pixel_trace(fb, p, px, trace.data(), &saturated, nullptr)) return err;
    if (saturated) continue;
    all_saturated = false;
    double power = 0;
    if (int err = ftpsi_spectrum(trace.data(), p, lo, hi, amp.data(), &power)) return err;
    double pv[kFtpsiMaxPeaks], pp[kFtpsiMaxPeaks], quality = 0;
    int found = 0;
    const int fr = find_peaks(amp.data(), axis.data(), ns, pv, pp, p->n_peaks, &found, p->peak_threshold, &quality);
    if (p->debug)
      tb_printf("%d peaks were found for pixel (x: %d,y: %d)  Expected number is %d \n", found, ftpsi_x(px),
                ftpsi_y(px), p->n_peaks);
    if (fr == ERR_FTPSI_INVALID_CAL_PIXEL) continue;
    if (fr) return fr;
    sort_peaks_by_position(pv, pp, p->n_peaks);
    bool take = false;
    if (!chosen) {
      take = true;
      best_power = power;
      best_quality = quality;
    } else {
      const bool by_power = power > 5.0 * best_power, by_quality = quality < best_quality;
      if (by_quality) best_quality = quality;
      if (by_power) best_power = power;
      take = by_power || by_quality;
    }
    if (take) {
      chosen = true;
      std::copy(pp, pp + p->n_peaks, pos);
      std::copy(pv, pv + p->n_peaks, value);
      *pixel = px;
    }
  }
  if (chosen) {
    if (p->debug) tb_printf("calibration pixel   (x: %d, y: %d)\n", ftpsi_x(*pixel), ftpsi_y(*pixel));
    return 0;
  }
  if (all_saturated) {
    if (p->debug) tb_printf(" no valid calibration pixel candidates, all saturated.\n");
    return ERR_FTPSI_CAL_PIXEL_SATURATED;
  }
  if (p->debug) tb_printf(" number of found peaks less than  %d for all pixels in CG \n\n", p->n_peaks);
  return ERR_FTPSI_INVALID_CAL_PIXEL;
}

int find_cal_pixel_power(const fbmat* fb, const ftpsi_param* p, double* pos, double* power, int32_t* pixel) {
  const double k0 = 2 * p->cav_len / p->mon_opd;
  *pos = k0;
  const int32_t n = p->n_frames;
  std::vector<double> w(static_cast<size_t>(std::max(n, 1))), trace(static_cast<size_t>(std::max(n, 1)));
  window_coefs(p->win_type, n, w.data());
  bool chosen = false;
  double best = 0;
  for (int32_t c = 0; c < p->n_cand; ++c) {
    int8_t saturated = 0;
    if (int err = ftpsi_pixel_trace(fb, p, p->cand_list[c], trace.data(), &saturated, nullptr)) return err;
    if (saturated) continue;
    double re = 0, im = 0;
    nonuniform_dft_point(trace.data(), p->mon_phase->items, w.data(), n, k0, &re, &im);
    const double pw = re * re + im * im;
    if (!chosen || pw > best) {
      chosen = true;
      best = pw;
      *pixel = p->cand_list[c];
    }
  }
  if (!chosen) {
    *pos = HUGE_VAL;
    return ERR_FTPSI_CAL_PIXEL_SATURATED;
  }
  *power = best;
  return 0;
}

namespace {

// The choice and refinement on the record's candidates, shared by the part's and the reference's
// calibration groups.
int choose_and_refine(const fbmat* fb, const ftpsi_param* p, double* pos, double* value, int32_t* pixel) {
  int err = p->multi_peak_search ? find_cal_pixel_peaks(fb, p, pos, value, pixel)
                                 : find_cal_pixel_power(fb, p, pos, value, pixel);
  if (err) {
    tb_printf(" Check calibration pixel(s)  \n");
    return err;
  }
  if (p->debug) {
    tb_printf("Cal pixel location\t(x %d,y %d)\n", ftpsi_x(*pixel), ftpsi_y(*pixel));
    for (int i = 0; i < p->n_peaks; ++i) tb_printf("Peaks found (argument / value):  %10f  %10f \n", pos[i], value[i]);
  }
  double power[kFtpsiMaxPeaks];
  if ((err = refine_peaks_at_pixel(fb, p, pos, power, *pixel))) return err;
  if (p->debug) {
    tb_printf(" Refined peaks are at: \n");
    for (int i = 0; i < p->n_peaks; ++i) tb_printf(" %e   ", pos[i]);
    tb_printf("\n");
  }
  return 0;
}

}  // namespace

int select_cal_pixel(const fbmat* fb, ftpsi_param* p, const windowInfo* cg, const datamat* valid, double* pos,
                     double* value, int32_t* pixel) {
  if (int err = list_cal_pixel_candidates(fb, p, cg, valid)) return err;
  return choose_and_refine(fb, p, pos, value, pixel);
}

int ftpsi_select_ref_pixel(const fbmat* fb, ftpsi_param* copy, const datamat* region, double* pos, double* value,
                           int32_t* pixel) {
  if (int err = provide_candidates(copy)) return err;
  if (int err = wind_to_cg(&copy->ref_wind_cg, &fb->window, region, copy)) return err;
  print_candidates(copy);
  return choose_and_refine(fb, copy, pos, value, pixel);
}
