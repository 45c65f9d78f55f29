// The analysis record, the per-frame intensity correction, pixel traces, spectra, the peak search
// and the Newton refinement of peak positions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "analysis/wavelength_tuning/point_extraction.h"
#include "core/fs/whole_file.h"
#include "analysis/texture/spectra/uneven_spectrum.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "analysis/wavelength_tuning/wm_phase_helpers.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/window.h"

// Prepares stored frames for spectral analysis and measures peaks. Intensity set-up turns a
// per-frame reading into scale factors and aligns an offset map with the stored window; the pixel
// and batch traces then extract, optionally scale, and remove the mean over the monitor phase.
// Spectra of such a trace feed the peak search, and Newton iteration sharpens a position on the
// trace itself. The parameter record carries the correction buffers between steps, so set-up must
// precede a corrected trace and ftpsi_free_correction must follow the last one.
void ftpsi_param_clear(ftpsi_param* p) {
  *p = ftpsi_param{};
  // HUGE_VAL marks a number as not set, since zero could pass for a real length or threshold.
  for (double* d : {&p->grab_rate, &p->acq_value, &p->d1_len, &p->index_n, &p->thickness, &p->d2_len, &p->cav_len,
                    &p->cav_len_tol_pct, &p->meas_d1, &p->meas_nt, &p->meas_d2, &p->spare_len, &p->mon_opd,
                    &p->peak_threshold, &p->min_contrast_pct, &p->half_min_contrast, &p->counts_per_rad,
                    &p->rad_per_count})
    *d = HUGE_VAL;
  p->tst_cal_pixel[0] = p->tst_cal_pixel[1] = kFtpsiNoPixel;
  p->ref_cal_pixel[0] = p->ref_cal_pixel[1] = kFtpsiNoPixel;
  dm_init_dbl_ary(&p->intens_scalar);
  dm_init_float(&p->offset_map);
  dm_init_float(&p->offset_sub);
}

// A missing phase array counts as 0 points, so it takes the same error as a short one. Later steps
// index the phase by frame and rely on one entry per frame.
int validate_ftpsi_param(const ftpsi_param* p) {
  const char* who = "validate_ftpsi_param";
  const int32_t have = p->mon_phase ? p->mon_phase->count : 0;
  if (!p->mon_phase || !p->mon_phase->items || have < p->n_frames) {
    tb_printf("%s: Monitor Phase npoints = %d, expect at least %d\n", who, have, p->n_frames);
    return ERR_FTPSI_TOO_FEW_PHASE_PER_FR_VALUES;
  }
  // The traces hold at most kMaxTrace frames; the wave monitor itself stops at 3800, and a
  // trace needs two frames for its spectrum.
  if (p->n_frames <= 1 || p->n_frames > kMaxTrace) {
    tb_printf("%s: n_frames = %d\n", who, p->n_frames);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (p->n_peaks <= 0 || p->n_peaks > kFtpsiMaxPeaks) {
    tb_printf("%s: n_peaks = %d\n", who, p->n_peaks);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  return 0;
}

namespace {

// The caller must ensure that w lies inside from.window, because the row copies have no bounds
// check.
int copy_sub_window(const floatmat& from, floatmat* to, const windowInfo& w) {
  // The window goes in before the allocation, which is given nothing else to size the matrix by.
  to->window = w;
  if (int err = dm_alloc_float(to)) return err == ERR_NO_MEM ? ERR_NO_MEM : err;
  for (int r = 0; r < w.height; ++r) {
    // Both windows use the same absolute coordinates, so their difference locates the source. With
    // a map at x 10, y 20, width 100 and w at x 15, y 22, row 0 starts at 2 * 100 + 5 = 205.
    const float* src = from.matrix + size_t(w.y - from.window.y + r) * from.window.width + (w.x - from.window.x);
    std::copy(src, src + w.width, to->matrix + size_t(r) * w.width);
  }
  return 0;
}

}  // namespace

// Fills intens_scalar and offset_sub, which the traces read when correct_intens is set. An error
// can come after intens_scalar is allocated, so the caller runs ftpsi_free_correction on failure
// too, as with_correction does.
int init_intens_correction(ftpsi_param* p, const windowInfo* stored) {
  if (!p->correct_intens) {
    tb_printf("init_intens_correction: invalid parameter.\n");
    return ERR_INVALID_PARAM;
  }
  const int32_t n = p->n_frames;
  const dbl_ary* pf = p->intens_pf;
  if (!pf || !pf->items || pf->count <= 0 || pf->count < n || n <= 0) {
    tb_printf("init_intens_correction: invalid intens_pf array.\n");
    return ERR_INVALID_PARAM;
  }
  // A frame without light would scale its values by infinity and turn every map into NaN.
  if (std::any_of(pf->items, pf->items + n, [](double v) { return !(v != 0) || !std::isfinite(v); })) {
    tb_printf("init_intens_correction: invalid intens_pf array.\n");
    return ERR_INVALID_PARAM;
  }
  // Dividing the mean by each reading brings the frames to a common level: readings 90, 100 and
  // 110 have mean 100 and give factors of about 1.111, 1 and 0.909.
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += pf->items[i];
  const double mean = sum / n;
  if (int err = dm_resize_dbl_ary(&p->intens_scalar, n, 0)) return err;
  for (int32_t i = 0; i < n; ++i) p->intens_scalar.items[i] = mean / pf->items[i];
  if (p->filter_intens) {
    if (p->intens_scalar.count < n) {
      tb_printf("filter_iy_pf_data: invalid intens_scalar array.\n");
      return ERR_PARAM_OUT_OF_RANGE;
    }
    // Smoothing acts on the factors, not on the readings, so the debug dump below shows what the
    // traces will really use.
    if (int err = u_quad_smooth_ary(&p->intens_scalar)) return err;
  }
  if (p->debug) {
    if (FILE* f = u_fopen_writing("iy_correction.xls", "w")) {
      for (int32_t i = 0; i < p->intens_scalar.count; ++i) std::fprintf(f, "%.15f\n", p->intens_scalar.items[i]);
      std::fclose(f);
    }
  }
  // offset_sub must cover exactly the stored window, because the traces index it with the stored
  // pixel index. Equal windows share the map's matrix without a copy; a stored window inside the
  // map gets its own cut-out; any other relation is refused.
  const int rel = wn_compare(stored, &p->offset_map.window);
  if (rel == WN_EQUAL && p->offset_map.matrix) {
    p->offset_sub = p->offset_map;
    return 0;
  }
  if (rel != WN_A_IN_B || !p->offset_map.matrix) return ERR_WINDOWS_MISMATCHED;
  return copy_sub_window(p->offset_map, &p->offset_sub, *stored);
}

// When offset_sub only borrows offset_map's matrix, freeing it would leave the map dangling, hence
// the pointer comparison. The final reset drops the borrowed pointer and makes a second call
// harmless to the map.
void ftpsi_free_correction(ftpsi_param* p) {
  dm_free_dbl_ary(&p->intens_scalar);
  if (p->offset_sub.matrix && p->offset_sub.matrix != p->offset_map.matrix) dm_free_float(&p->offset_sub);
  dm_init_float(&p->offset_sub);
}

// Produces one pixel's trace with its mean over the monitor phase removed. The optional raw output
// is copied before scaling, so it holds the extracted values even when correction is on.
int ftpsi_pixel_trace(const fbmat* fb, const ftpsi_param* p, int32_t packed, double* trace, int8_t* saturated,
                      double* raw) {
  // The mean over the monitor phase needs two frames and a phase for each.
  if (p->n_frames < 2 || p->n_frames > kMaxTrace) return ERR_PARAM_OUT_OF_RANGE;
  if (!p->mon_phase || !p->mon_phase->items || p->mon_phase->count < p->n_frames)
    return ERR_FTPSI_TOO_FEW_PHASE_PER_FR_VALUES;
  double o = 0;
  if (p->correct_intens) {
    int32_t index = 0;
    if (int err = mt_fb_pixel_index(fb, packed, &index)) return err;
    if (!p->offset_sub.matrix || index >= wn_area(p->offset_sub.window)) return ERR_PARAM_OUT_OF_RANGE;
    o = p->offset_sub.matrix[index];
  }
  if (int err = mt_pt_trace_fb(fb, packed, 1, 0, p->n_frames, trace, saturated)) return err;
  if (raw) std::copy(trace, trace + p->n_frames, raw);
  if (p->correct_intens)
    if (int err = mt_pt_scale(trace, p->n_frames, &p->intens_scalar, o)) return err;
  double mean = 0;
  return nonuniform_remove_mean(trace, p->n_frames, p->mon_phase->items, &mean);
}

namespace {

// Batch counterpart of ftpsi_pixel_trace for consecutive pixels from index on. B picks the pixel
// depth as well as the batch size; only the pixels reported in *count are corrected and have their
// mean removed.
template <int B>
int batch_trace(const fbmat* fb, const ftpsi_param* p, int32_t index, int32_t* count, double* rows,
                int8_t* saturated) {
  const int32_t n = p->n_frames;
  if (n < 2 || n > kMaxTrace) return ERR_PARAM_OUT_OF_RANGE;
  if (!p->mon_phase || !p->mon_phase->items || p->mon_phase->count < n) return ERR_FTPSI_TOO_FEW_PHASE_PER_FR_VALUES;
  int err = 0;
  if constexpr (B == kBatch8) {
    std::vector<uint8_t> raw(static_cast<size_t>(kBatch8) * kMaxTrace);
    err = mt_mult_pt_extract_fb8(fb, index, 0, n, count, raw.data(), saturated);
    if (err) return err;
    mt_mpt_u8_to_double(raw.data(), n, *count, rows);
  } else {
    std::vector<uint16_t> raw(static_cast<size_t>(kBatch16) * kMaxTrace);
    err = mt_mult_pt_extract_fb16(fb, index, 0, n, count, raw.data(), saturated);
    if (err) return err;
    mt_mpt_u16_to_double(raw.data(), n, *count, rows);
  }
  if (p->correct_intens) {
    // Entries past *count stay zero, so a partly filled batch hands no uninitialised offsets on.
    double offset[B] = {};
    for (int32_t r = 0; r < *count; ++r) {
      if (!p->offset_sub.matrix || index + r >= wn_area(p->offset_sub.window)) return ERR_PARAM_OUT_OF_RANGE;
      offset[r] = p->offset_sub.matrix[index + r];
    }
    if ((err = mt_mpt_scale(rows, n, *count, &p->intens_scalar, offset))) return err;
  }
  double means[B];
  return mt_mpt_remove_mean(rows, n, *count, p->mon_phase->items, means);
}

}  // namespace

int mt_mpt_trace_fb8(const fbmat* fb, const ftpsi_param* p, int32_t index, int32_t* count, double* rows,
                     int8_t* saturated) {
  return batch_trace<kBatch8>(fb, p, index, count, rows, saturated);
}

int mt_mpt_trace_fb16(const fbmat* fb, const ftpsi_param* p, int32_t index, int32_t* count, double* rows,
                      int8_t* saturated) {
  return batch_trace<kBatch16>(fb, p, index, count, rows, saturated);
}

// Gives the position at which the phase argument advances by pi per frame on average, the usual
// sampling limit. With 101 frames spanning 50 rad the mean step is 0.5 rad and the result is pi *
// 100 / 50, about 6.28. Zero means that no limit can be derived.
double ftpsi_reach(const ftpsi_param* p) {
  if (!p->mon_phase || !p->mon_phase->items || p->n_frames < 2 || p->mon_phase->count < p->n_frames) return 0;
  const double span = std::fabs(p->mon_phase->items[p->n_frames - 1] - p->mon_phase->items[0]);
  return span > 0 ? std::numbers::pi * (p->n_frames - 1) / span : 0;
}

int ftpsi_spectrum(const double* trace, const ftpsi_param* p, double lo, double hi, double* amplitude,
                   double* power) {
  // The spectral primitive evaluates at most kMaxTrace points per call; longer spectra (more
  // than 3277 frames at 2.5 points a frame) are evaluated piecewise on the same grid.
  const int32_t n = p->n_spec;
  if (n <= 0) return ERR_PARAM_OUT_OF_RANGE;
  // Dividing by n, not n - 1, lets each piece end where the next begins: with 10 points and pieces
  // of 4, they cover steps 0 to 4, 4 to 8 and 8 to 10.
  const double step = (hi - lo) / n;
  double top = 0;
  for (int32_t first = 0; first < n; first += kMaxTrace) {
    const int32_t m = std::min<int32_t>(kMaxTrace, n - first);
    double part = 0;
    if (int err = nonuniform_spectrum(trace, p->mon_phase->items, p->n_frames, lo + first * step,
                                      lo + (first + m) * step, m, p->win_type, 0, amplitude + first, &part))
      return err;
    // Pieces must share one scale, so the division waits until the largest value over all of them
    // is known. If that is zero, the amplitudes stay as they are and *power is 0.
    top = std::max(top, part);
  }
  if (top > 0)
    for (int32_t j = 0; j < n; ++j) amplitude[j] /= top;
  *power = top;
  return 0;
}

// Repeatedly takes the highest remaining point above the threshold and erases its flanks, so peaks
// come out in falling height, not by position. With too few peaks, *found and the entries found so
// far are filled but *quality is not written.
int find_peaks(const double* a, const double* x, int n, double* peak_value, double* peak_pos, int expected,
               int* found, double threshold, double* quality) {
  *found = 0;
  if (expected <= 0 || expected > kFtpsiMaxPeaks || n <= 0) return ERR_PARAM_OUT_OF_RANGE;
  // V is a working copy in which used points are erased; B and C hold the backward and central
  // differences of the untouched input, so erasing never changes a slope. Both stay zero at the
  // two ends.
  std::vector<double> V(a, a + n), B(static_cast<size_t>(n), 0.0), C(static_cast<size_t>(n), 0.0);
  for (int j = 1; j < n - 1; ++j) {
    B[size_t(j)] = a[j] - a[j - 1];
    C[size_t(j)] = a[j + 1] - a[j - 1];
  }
  // A flank walk that runs off the spectrum records no valley: it adds nothing to the quality.
  double left[kFtpsiMaxPeaks] = {}, right[kFtpsiMaxPeaks] = {};
  int f = 0;
  while (f < expected) {
    double m = 0;
    int at = -1;
    for (int j = 0; j < n; ++j)
      if (V[size_t(j)] > m) m = V[size_t(j)], at = j;
    // Erased points hold -0.5 and can never exceed m, which starts at 0. Among equal maxima the
    // first one wins.
    if (at < 0 || !(m > threshold)) break;
    peak_value[f] = m;
    peak_pos[f] = x[at];
    for (int i = at - 1; i >= 0; --i) {
      const size_t u = size_t(i);
      // Going left, a non-negative B means the curve still falls away from the peak. The central
      // difference lets the walk pass a one-point dip, but not a point that an earlier peak has
      // erased.
      if (B[u] >= 0 || (C[u] >= 0 && V[u] >= 0)) {
        V[u] = -0.5;
        continue;
      }
      left[f] = V[u];
      break;
    }
    for (int i = at + 1; i < n; ++i) {
      const size_t u = size_t(i);
      // The same walk with the signs turned round. In 0, 0.2, 1, 0.3, 0.1, 0.5, 0.2, 0 the peak of
      // 1 erases 0.3 and 0.1 and stops at the rise to 0.5, which is left to be found as the next
      // peak.
      if (B[u] <= 0 || (C[u] <= 0 && V[u] >= 0)) {
        V[u] = -0.5;
        continue;
      }
      right[f] = V[u];
      break;
    }
    V[size_t(at)] = -0.5;
    ++f;
  }
  *found = f;
  if (f < expected) {
    tb_printf("find_peaks: too few peaks found (Expect %d, Found %d)\n", expected, f);
    return ERR_FTPSI_INVALID_CAL_PIXEL;
  }
  // Peaks are in falling height here, so from six expected peaks on only the four strongest are
  // judged. Quality is the largest ratio of flank end to peak: 0.2 beside a peak of 0.8 gives
  // 0.25, and lower means better separated.
  const int d = expected < 6 ? expected : 4;
  double q = 0;
  for (int i = 0; i < d; ++i) q = std::max({q, left[i] / peak_value[i], right[i] / peak_value[i]});
  *quality = q;
  return 0;
}

// Selection sort that moves each value along with its position. ftpsi_peak_by_num relies on it,
// since its peak numbers count upwards in position.
void sort_peaks_by_position(double* value, double* pos, int n) {
  for (int i = 0; i < n; ++i) {
    int best = i;
    for (int j = i + 1; j < n; ++j)
      if (pos[j] < pos[best]) best = j;
    std::swap(pos[i], pos[best]);
    std::swap(value[i], value[best]);
  }
}

// Refines each position in place by Newton steps on the spectral power of the trace. The start
// must already lie near its peak, where the curvature is negative; elsewhere a step can lead to a
// minimum.
int newton_refine_peaks(const double* trace, int n_frames, int n_peaks, double mon_opd, const dbl_ary* mon_phase,
                        int win_type, double* pos, double* power) {
  if (n_frames < 2 || n_frames > kMaxTrace || !mon_phase || mon_phase->count < n_frames) return ERR_PARAM_OUT_OF_RANGE;
  const double* phi = mon_phase->items;
  const double step_max = std::fabs(2 * (phi[n_frames - 1] - phi[n_frames - 2]));
  // Positions are 2 * length / mon_opd, so dividing by mon_opd makes both the probe distance and
  // the tolerance fixed amounts of length.
  const double h = 1e-5 / mon_opd, tol = 1e-7 / mon_opd;
  std::vector<double> w(static_cast<size_t>(n_frames));
  window_coefs(win_type, n_frames, w.data());
  auto P = [&](double k) {
    double re = 0, im = 0;
    nonuniform_dft_point(trace, phi, w.data(), n_frames, k, &re, &im);
    return re * re + im * im;
  };
  for (int q = 0; q < n_peaks; ++q) {
    double p = pos[q], previous = kNoDouble, centre = 0;
    for (int it = 0; it < 10 && std::fabs(previous - p) > tol; ++it) {
      const double lo = P(p - h), mid = P(p), hi = P(p + h);
      centre = mid;
      // First over second derivative from central differences. For lo 0.9, mid 1 and hi 0.98 this
      // is 0.08 * h / 2 / -0.12, about -h / 3, so the subtraction below moves p up towards the
      // higher side.
      const double step = (hi - lo) * (h * 0.5) / (hi - 2 * mid + lo);
      // A flat or diverging curvature (an all-zero trace among them) gives no usable step.
      if (!(std::fabs(step) < step_max)) {
        tb_printf("FTPSI: newton refine error\n");
        return ERR_CANT_CALCULATE;
      }
      previous = p;
      p -= step;
    }
    pos[q] = p;
    // This is the power at the last point evaluated, before the final step; once converged, the
    // two positions differ by no more than tol.
    power[q] = centre;
  }
  return 0;
}

// pos and power must each hold n_peaks entries, which is why refine_one insists on n_peaks being 1
// before passing single values.
int refine_peaks_at_pixel(const fbmat* fb, const ftpsi_param* p, double* pos, double* power, int32_t packed) {
  // The lower bound of 1 keeps a negative frame count from becoming a huge size before
  // ftpsi_pixel_trace can reject it.
  std::vector<double> trace(static_cast<size_t>(std::max(p->n_frames, 1)));
  int8_t saturated = 0;
  if (int err = ftpsi_pixel_trace(fb, p, packed, trace.data(), &saturated, nullptr)) return err;
  return newton_refine_peaks(trace.data(), p->n_frames, p->n_peaks, p->mon_opd, p->mon_phase, p->win_type, pos,
                             power);
}
