// The calibration pixel of a calibration-group window: the candidates, the choice by a spectral
// peak search or by the power at one expected frequency, and the refinement of its peaks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/texture/spectra/uneven_spectrum.h"
#include "core/fs/whole_file.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/window.h"

// Walks the window row by row and stores each valid pixel, packed in camera coordinates, in the
// record's list, which must already have room for max_cand entries. Success means at least one
// candidate.
int wind_to_cg(const windowInfo* cg, const windowInfo* stack, const datamat* valid, ftpsi_param* p) {
  // Cleared before the checks, so a refused window leaves no candidates from an earlier call.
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
  // The validity map has to cover the whole stack window: cg lies inside the stack, so every index
  // formed below then falls inside valid->matrix.
  const int vs = wn_compare(&valid->window, stack);
  if (vs != WN_EQUAL && vs != WN_B_IN_A) {
    tb_printf("Eror, wind_to_cg: mask window and acq window mismatched.\n");
    return ERR_WINDOWS_MISMATCHED;
  }
  if (cg->height <= 0 || cg->width <= 0) return ERR_FTPSI_CAL_PIXEL_INVALID_REGION;
  int32_t n = 0;
  for (int y = cg->y; y < cg->y + cg->height; ++y)
    for (int x = cg->x; x < cg->x + cg->width; ++x) {
      // Camera coordinates become an index relative to the map's own origin: with a map at (100,
      // 50) and 200 wide, pixel (103, 52) is entry 2 * 200 + 3 = 403.
      const int32_t v = valid->matrix[size_t(y - valid->window.y) * valid->window.width + (x - valid->window.x)];
      if (!dm_valid(v)) continue;
      // Tested after validity, so only valid pixels use up places: a window larger than max_cand
      // passes as long as its valid pixels fit. On overflow n_cand still counts the entries
      // already written.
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
    // Comes from dm_alloc and stays with the record, even when a later step fails; the caller
    // releases it with dm_free, as phase_contrast_mult and cavity_4 do.
    p->cand_list = static_cast<int32_t*>(dm_alloc(size_t(p->max_cand) * sizeof(int32_t)));
    if (!p->cand_list) return ERR_NO_MEM;
  }
  // Writes max_cand places whoever made the list, so a list handed in must be at least that long.
  std::fill(p->cand_list, p->cand_list + p->max_cand, 0);
  return 0;
}

void print_candidates(const ftpsi_param* p) {
  if (!p->debug) return;
  for (int32_t i = 0; i < p->n_cand; ++i)
    tb_printf("Calibration pixel candidates:  (x: %d,y: %d) \n", ftpsi_x(p->cand_list[i]), ftpsi_y(p->cand_list[i]));
}

// The debug files: tab-separated lines in the current directory, created or truncated.
FILE* open_debug(const std::string& name) {
  FILE* f = u_fopen_writing(name.c_str(), "w");
  if (!f) tb_printf("fopen for %s failed\n", name.c_str());
  return f;
}

void write_trace(const std::string& name, const double* v, int32_t n) {
  if (FILE* f = open_debug(name)) {
    for (int32_t i = 0; i < n; ++i) std::fprintf(f, "%d\t%e\n", i, v[i]);
    std::fclose(f);
  }
}

void write_spectrum(const std::string& name, const double* axis, const double* amp, int32_t n) {
  if (FILE* f = open_debug(name)) {
    for (int32_t i = 0; i < n; ++i) std::fprintf(f, "%d\t%e\t%e\n", i, axis[i], amp[i]);
    std::fclose(f);
  }
}

// The chosen pixel's corrected trace and its spectrum over [lo, hi].
int write_choice(const fbmat* fb, const ftpsi_param* p, int32_t pixel, double lo, double hi) {
  tb_printf("calibration pixel   (x: %d, y: %d)\n", ftpsi_x(pixel), ftpsi_y(pixel));
  std::vector<double> trace(static_cast<size_t>(std::max(p->n_frames, 1))), axis(static_cast<size_t>(p->n_spec)),
      amp(static_cast<size_t>(p->n_spec));
  int8_t saturated = 0;
  // Computed anew, because the search's buffers hold the last candidate's trace by now and not the
  // chosen one's.
  if (int err = ftpsi_pixel_trace(fb, p, pixel, trace.data(), &saturated, nullptr)) return err;
  write_trace("cal_pix_hist.xls", trace.data(), p->n_frames);
  double power = 0;
  if (int err = ftpsi_spectrum(trace.data(), p, lo, hi, amp.data(), &power)) return err;
  tb_printf("Power2 %f\n", power);
  linspace(p->n_spec, lo, hi, axis.data());
  write_spectrum("cal_pix_psd.xls", axis.data(), amp.data(), p->n_spec);
  return 0;
}

}  // namespace

int list_cal_pixel_candidates(const fbmat* fb, ftpsi_param* p, const windowInfo* cg, const datamat* valid) {
  // Must come first: wind_to_cg refuses a record without a list.
  if (int err = provide_candidates(p)) return err;
  if (int err = wind_to_cg(cg, &fb->window, valid, p)) return err;
  print_candidates(p);
  return 0;
}

// Takes a spectrum of every unsaturated candidate and keeps the pixel whose expected number of
// peaks stands out best. pos and value receive n_peaks entries in ascending position and, like
// pixel, are written only when a candidate is taken.
int find_cal_pixel_peaks(const fbmat* fb, ftpsi_param* p, double* pos, double* value, int32_t* pixel) {
  // The longest cavity's unitless OPD: a cav_len of 50 with a mon_opd of 20 gives 5, so the broad
  // search runs from 0 to 7.5.
  const double k_top = 2 * p->cav_len / p->mon_opd;
  double lo = 0, hi = 1.5 * k_top;
  const double tol = p->cav_len_tol_pct;
  // A single peak with a usable tolerance is sought in a narrow band only: 10 percent around 5 is
  // 4.5 to 5.5. An unset tolerance (HUGE_VAL) or several peaks leave the broad band.
  if (p->n_peaks == 1 && tol != HUGE_VAL && tol >= 0 && tol <= 100) lo = (1 - tol / 100) * k_top, hi = (1 + tol / 100) * k_top;
  // Above the scan's reach the spectrum mirrors the peaks below it: no cavity is looked for there.
  else if (const double reach = ftpsi_reach(p); reach > 0)
    hi = std::min(hi, reach);
  const int32_t ns = p->n_spec;
  // Checked before the buffers are made: a negative count would turn into a huge size, and more
  // than kFtpsiMaxPeaks peaks would overrun the fixed arrays below.
  if (ns <= 0 || p->n_peaks <= 0 || p->n_peaks > kFtpsiMaxPeaks) return ERR_PARAM_OUT_OF_RANGE;
  std::vector<double> axis(static_cast<size_t>(ns)), amp(static_cast<size_t>(ns)), trace(static_cast<size_t>(std::max(p->n_frames, 1))),
      raw(static_cast<size_t>(std::max(p->n_frames, 1)));
  linspace(ns, lo, hi, axis.data());
  // all_saturated tells the two failures apart at the end: no usable trace at all, or traces with
  // too few peaks.
  bool chosen = false, all_saturated = true;
  double best_power = 0, best_quality = 1.0, last_quality = 0;
  double last_pos[kFtpsiMaxPeaks] = {}, last_value[kFtpsiMaxPeaks] = {};
  int last_found = 0;
  for (int32_t c = 0; c < p->n_cand; ++c) {
    const int32_t px = p->cand_list[c];
    int8_t saturated = 0;
    if (int err = ftpsi_pixel_trace(fb, p, px, trace.data(), &saturated, raw.data())) return err;
    if (saturated) continue;
    all_saturated = false;
    double power = 0;
    // The amplitudes come back normalised, so only power can compare the signal strength of
    // different pixels.
    if (int err = ftpsi_spectrum(trace.data(), p, lo, hi, amp.data(), &power)) return err;
    double pv[kFtpsiMaxPeaks], pp[kFtpsiMaxPeaks], quality = 0;
    int found = 0;
    const int fr = find_peaks(amp.data(), axis.data(), ns, pv, pp, p->n_peaks, &found, p->peak_threshold, &quality);
    if (fr == 0) last_quality = quality;
    // Kept even when too few peaks were found, since the failure branch at the end names them;
    // clamped to the room in last_pos.
    last_found = std::clamp(found, 0, int(kFtpsiMaxPeaks));
    std::copy(pp, pp + last_found, last_pos);
    std::copy(pv, pv + last_found, last_value);
    if (p->debug) {
      tb_printf("%d peaks were found for pixel (x: %d,y: %d)  Expected number is %d \n", found, ftpsi_x(px),
                ftpsi_y(px), p->n_peaks);
      tb_printf(" pixel quality criteria = %e\n", last_quality);
      write_spectrum("psd_" + std::to_string(c) + ".xls", axis.data(), amp.data(), ns);
      write_trace("rawdata_" + std::to_string(c) + ".xls", raw.data(), p->n_frames);
    }
    // Too few peaks rule out this pixel alone, while another error ends the whole search.
    if (fr == ERR_FTPSI_INVALID_CAL_PIXEL) continue;
    if (fr) return fr;
    // find_peaks delivers the highest first, but match_cavity_frequencies assigns peaks to
    // cavities by their rank in ascending position.
    sort_peaks_by_position(pv, pp, p->n_peaks);
    bool take = false;
    if (!chosen) {
      take = true;
      best_power = power;
      best_quality = quality;
    } else {
      // A later pixel wins with over five times the best power or with better separated peaks.
      // Each reference moves only by its own test: from power 10 and quality 0.3, a pixel with 60
      // and 0.4 is taken, after which the next needs more than 300 or a quality below 0.3. The two
      // references may thus stem from different pixels.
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
    if (p->debug) {
      if (int err = write_choice(fb, p, *pixel, lo, hi)) return err;
      for (int i = 0; i < p->n_peaks; ++i) tb_printf("%e  ", last_pos[i]);
      tb_printf("\n");
    }
    return 0;
  }
  // Also reached with an empty list, which wind_to_cg reports as an error beforehand.
  if (all_saturated) {
    if (p->debug) tb_printf(" no valid calibration pixel candidates, all saturated.\n");
    return ERR_FTPSI_CAL_PIXEL_SATURATED;
  }
  if (p->debug) {
    tb_printf(" number of found peaks less than  %d for all pixels in CG \n\n", p->n_peaks);
    tb_printf(" frequencies found for the last pixel of this CG: \n");
    for (int i = 0; i < p->n_peaks; ++i) tb_printf("Frequencies:\t%e\t%e\n", last_pos[i], last_value[i]);
  }
  // Too few cavities seen: those of the last pixel that lie where none was looked for say why. A
  // single cavity is no part of several surfaces at all, which the refusal itself says.
  if (last_found > 1) ftpsi_name_unexpected_peaks(last_pos, last_found, p);
  return ERR_FTPSI_INVALID_CAL_PIXEL;
}

// Evaluates each unsaturated candidate at the one frequency expected from cav_len and takes the
// strongest. Only the first place of pos and power is set, and that position is the expected one,
// not a measured one, until the refinement.
int find_cal_pixel_power(const fbmat* fb, const ftpsi_param* p, double* pos, double* power, int32_t* pixel) {
  const double k0 = 2 * p->cav_len / p->mon_opd;
  *pos = k0;
  const int32_t n = p->n_frames;
  std::vector<double> w(static_cast<size_t>(std::max(n, 1))), trace(static_cast<size_t>(std::max(n, 1))),
      raw(static_cast<size_t>(std::max(n, 1)));
  // The window depends only on its type and the frame count, so one set of coefficients serves all
  // candidates.
  window_coefs(p->win_type, n, w.data());
  bool chosen = false;
  double best = 0;
  for (int32_t c = 0; c < p->n_cand; ++c) {
    int8_t saturated = 0;
    if (int err = ftpsi_pixel_trace(fb, p, p->cand_list[c], trace.data(), &saturated, raw.data())) return err;
    if (saturated) continue;
    if (p->debug) write_trace("rawdata_" + std::to_string(c) + ".xls", raw.data(), n);
    double re = 0, im = 0;
    nonuniform_dft_point(trace.data(), p->mon_phase->items, w.data(), n, k0, &re, &im);
    // The squared magnitude ranks pixels as the amplitude would; power therefore returns a squared
    // value, unlike pixel_peak_amplitude, which takes the root.
    const double pw = re * re + im * im;
    // The first usable pixel is taken even at zero power, and a tie keeps the earlier one in the
    // list.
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
  if (p->debug)
    if (int err = write_choice(fb, p, *pixel, 0, 1.5 * k0)) return err;
  return 0;
}

namespace {

// The choice and refinement on the record's candidates, shared by the part's and the reference's
// calibration groups.
int choose_and_refine(const fbmat* fb, ftpsi_param* p, double* pos, double* value, int32_t* pixel) {
  int err = p->multi_peak_search ? find_cal_pixel_peaks(fb, p, pos, value, pixel)
                                 : find_cal_pixel_power(fb, p, pos, value, pixel);
  // The error goes up unchanged; phase_contrast_mult and cavity_4 turn it into the number for the
  // part's or the reference's group.
  if (err) {
    tb_printf(" Check calibration pixel(s)  \n");
    return err;
  }
  if (p->debug) {
    tb_printf("Cal pixel location\t(x %d,y %d)\n", ftpsi_x(*pixel), ftpsi_y(*pixel));
    for (int i = 0; i < p->n_peaks; ++i) tb_printf("Peaks found (argument / value):  %10f  %10f \n", pos[i], value[i]);
  }
  double power[kFtpsiMaxPeaks];
  // Refines pos in place, starting from the positions just found. The refined powers stay local,
  // so value keeps what the search delivered.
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
  // The copy must not carry the part's list, which would be zeroed and refilled here; cavity_4
  // sets the pointer to null first, so a separate list is made.
  if (int err = provide_candidates(copy)) return err;
  if (int err = wind_to_cg(&copy->ref_wind_cg, &fb->window, region, copy)) return err;
  print_candidates(copy);
  return choose_and_refine(fb, copy, pos, value, pixel);
}
