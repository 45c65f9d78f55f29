// Small analyses of one pixel (the record's test calibration pixel) of a stored tuning stack: the
// length of a numbered peak or of the strongest point of a band, the power at a length, and the
// refinement of a length.
#include <cmath>
#include <vector>

#include "analysis/texture/spectra/uneven_spectrum.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "core/errors.h"
#include "core/record_alloc.h"

namespace {

int32_t cal_pixel(const ftpsi_param* p) { return ftpsi_pack(p->tst_cal_pixel[0], p->tst_cal_pixel[1]); }

// Runs the tool between the correction's set-up and its release.
template <typename F>
int with_correction(const fbmat* fb, ftpsi_param* p, F tool) {
  dm_init_dbl_ary(&p->intens_scalar);
  dm_init_float(&p->offset_sub);
  int err = validate_ftpsi_param(p);
  if (!err && p->correct_intens) err = init_intens_correction(p, &fb->stored);
  if (!err) err = tool();
  ftpsi_free_correction(p);
  return err;
}

// The trace of the pixel and its normalised spectrum over [2 d1_len, 2 d2_len] / mon_opd.
int band_spectrum(const fbmat* fb, const ftpsi_param* p, std::vector<double>& axis, std::vector<double>& amp) {
  std::vector<double> trace(static_cast<size_t>(p->n_frames));
  int8_t saturated = 0;
  if (int err = ftpsi_pixel_trace(fb, p, cal_pixel(p), trace.data(), &saturated, nullptr)) return err;
  if (p->n_spec <= 0) return ERR_PARAM_OUT_OF_RANGE;
  const double lo = 2 * p->d1_len / p->mon_opd, hi = 2 * p->d2_len / p->mon_opd;
  axis.resize(size_t(p->n_spec));
  amp.resize(size_t(p->n_spec));
  linspace(p->n_spec, lo, hi, axis.data());
  double power = 0;
  return ftpsi_spectrum(trace.data(), p, lo, hi, amp.data(), &power);
}

int refine_one(const fbmat* fb, ftpsi_param* p, double k) {
  if (p->n_peaks != 1) return ERR_PARAM_OUT_OF_RANGE;
  double power = 0;
  if (int err = refine_peaks_at_pixel(fb, p, &k, &power, cal_pixel(p))) return err;
  p->cav_len = k * p->mon_opd / 2;
  return 0;
}

}  // namespace

int ftpsi_peak_by_num(const fbmat* fb, ftpsi_param* p, int peak_number) {
  if (peak_number < 1 || peak_number > p->n_peaks) return ERR_PARAM_OUT_OF_RANGE;
  return with_correction(fb, p, [&] {
    std::vector<double> axis, amp;
    if (int err = band_spectrum(fb, p, axis, amp)) return err;
    double value[kFtpsiMaxPeaks], pos[kFtpsiMaxPeaks], quality = 0;
    int found = 0;
    if (find_peaks(amp.data(), axis.data(), p->n_spec, value, pos, p->n_peaks, &found, p->peak_threshold, &quality))
      return int(ERR_FTPSI_INVALID_TST_CAL_PIXEL);
    sort_peaks_by_position(value, pos, p->n_peaks);
    const double k = pos[peak_number - 1];
    p->n_peaks = 1;
    return refine_one(fb, p, k);
  });
}

int ftpsi_peak_by_pos(const fbmat* fb, ftpsi_param* p) {
  return with_correction(fb, p, [&] {
    std::vector<double> axis, amp;
    if (int err = band_spectrum(fb, p, axis, amp)) return err;
    int at = -1;
    double top = 0;
    for (int j = 0; j < p->n_spec; ++j)
      if (amp[size_t(j)] > top) top = amp[size_t(j)], at = j;
    // A flat trace has a spectrum of zeros and so no strongest point to refine.
    if (at < 0) return int(ERR_CANT_CALCULATE);
    return refine_one(fb, p, axis[size_t(at)]);
  });
}

int ftpsi_peak_power(const fbmat* fb, ftpsi_param* p, double* power) {
  return with_correction(fb, p, [&] {
    std::vector<double> trace(static_cast<size_t>(p->n_frames)), w(static_cast<size_t>(p->n_frames));
    int8_t saturated = 0;
    if (int err = ftpsi_pixel_trace(fb, p, cal_pixel(p), trace.data(), &saturated, nullptr)) return err;
    window_coefs(p->win_type, p->n_frames, w.data());
    double re = 0, im = 0;
    nonuniform_dft_point(trace.data(), p->mon_phase->items, w.data(), p->n_frames, 2 * p->cav_len / p->mon_opd, &re,
                         &im);
    *power = re * re + im * im;
    return 0;
  });
}

int ftpsi_refine_peak(const fbmat* fb, ftpsi_param* p) {
  return with_correction(fb, p, [&] { return refine_one(fb, p, 2 * p->cav_len / p->mon_opd); });
}
