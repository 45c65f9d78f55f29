/*
 * Turns a run of fringe frames into a height trace over time and its amplitude spectrum. Frames
 * are reduced to column sums, which give the fringe count and then one phase per frame; the count
 * comes first because et_phase_series needs it. et_phase_to_height works in place and points the
 * trace at the series, so trimming and trend removal rewrite the series too, and the series must
 * outlive the trace.
 */
#include "phase/environment_test.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/texture/spectra/profile_spectrum.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "analysis/white_light/line_signal.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/numeric/fft.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "files/coord_pairs.h"

namespace {

constexpr int32_t kMaxSpectrum = 1024;
// The spectrum's scale: the transform's amplitude over half its length, times the factor the
// instrument's vibration figures have always been quoted with.
constexpr double kAmplitudeFactor = 1.18314;

// Expects the checks of et_column_sums to have been made: T must match the sample size and the
// frame must exist. An int32 total holds 16-bit samples for up to 32768 rows (32768 x 65535 =
// 2147450880).
template <class T>
void add_rows(const fbmat* fb, int32_t frame, int32_t* sums) {
  const windowInfo& w = fb->window;
  std::vector<void*> rows(size_t(w.height > 0 ? w.height : 0));
  mt_get_fb_rows(fb, &w, frame, rows.data());
  for (int32_t x = 0; x < w.width; ++x) sums[x] = 0;
  for (int32_t r = 0; r < w.height; ++r) {
    const T* p = static_cast<const T*>(rows[size_t(r)]);
    for (int32_t x = 0; x < w.width; ++x) sums[x] += p[x];
  }
}

int write_curve(const char* path, const flt_pnt2_ary* curve) {
  if (!curve || !curve->items) return ERR_INVALID_PARAM;
  return df_write_coord_pairs(path, curve);
}

}  // namespace

int et_column_sums(const fbmat* fb, int32_t frame, int32_t* sums) {
  if (fb->elem_size != 1 && fb->elem_size != 2) return ERR_PARAM_OUT_OF_RANGE;
  if (fb->window.width > kEtMaxColumns) return ERR_PARAM_OUT_OF_RANGE;
  if (frame < 0 || frame >= fb->n_buckets) return ERR_NOT_ENOUGH_DATA;
  if (fb->elem_size == 1)
    add_rows<uint8_t>(fb, frame, sums);
  else
    add_rows<uint16_t>(fb, frame, sums);
  return 0;
}

int et_fringe_count(const fbmat* fb, int32_t* sums, float* work, int32_t frame, float* count) {
  *count = 0;
  if (int err = et_column_sums(fb, frame < 0 ? 0 : frame, sums)) return err;
  int32_t length = 0;
  float fringes = 0;
  if (u_line_fringe_count(sums, fb->window.width, &fringes, work, &length)) return ERR_NOT_ENOUGH_DATA;
  *count = fringes;
  // The count is already stored here, so a caller can still read a rejected value.
  if (fringes < kEtMinFringes || fringes > kEtMaxFringes) {
    tb_printf("Fringe count must be 5 to 25.\n");
    return ERR_NOT_ENOUGH_DATA;
  }
  return 0;
}

int et_phase_series(const fbmat* fb, int32_t* sums, flt_pnt2* series, double rate, float count) {
  for (int32_t i = 0; i < fb->n_buckets; ++i) {
    if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
    if (int err = et_column_sums(fb, i, sums)) return err;
    int32_t used = 0;
    float amplitude = 0, phase = 0;
    u_line_fringe_phase(sums, fb->window.width, &used, count, &amplitude, &phase);
    series[i] = {float(i / rate), phase};
  }
  return 0;
}

// Each phase first gets the offset collected so far, then is compared with its already unwrapped
// neighbour. For 170, -170, -150 the step of -340 raises the offset to 360, giving 170, 190, 210.
int et_phase_to_height(flt_pnt2* series, flt_pnt2_ary* trace, int32_t n, double scale, double ramp) {
  float offset = 0;
  for (int32_t i = 1; i < n; ++i) {
    series[i].y += offset;
    const float d = series[i].y - series[i - 1].y;
    if (d > 180) {
      offset -= 360;
      series[i].y -= 360;
    } else if (d < -180) {
      offset += 360;
      series[i].y += 360;
    }
  }
  if (ramp != 0 && n > 0) {
    // The sign comes from the first and last unwrapped values, so this must follow the unwrapping.
    // With ramp 0.25 a rising series loses 90 degrees per frame.
    double t = 360 * ramp;
    if (series[n - 1].y > series[0].y) t = -t;
    for (int32_t i = 0; i < n; ++i) series[i].y = float(series[i].y + i * t);
  }
  for (int32_t i = 0; i < n; ++i) series[i].y = float(series[i].y * scale);
  trace->items = series;
  trace->count = trace->capacity = n;
  return 0;
}

// For 8-bit data full scale is 255, so the swing per row must exceed 63.75. If frames 10 and 60
// are the outermost to pass, the answer is 20 and 50; weak frames between them do not matter.
int et_find_modulation(const fbmat* fb, int32_t frames, int32_t* first, int32_t* last) {
  const double full = std::ldexp(1.0, fb->elem_res) - 1;
  const int32_t width = fb->window.width;
  if (width > kEtMaxColumns) return ERR_PARAM_OUT_OF_RANGE;
  std::vector<int32_t> sums(size_t(width > 0 ? width : 0));
  std::vector<flt_pnt2> points(sums.size());
  flt_pnt2_ary profile{width, width, points.data()};
  int32_t f = -1, l = -1;
  for (int32_t i = 0; i < frames; ++i) {
    if (int err = et_column_sums(fb, i, sums.data())) return err;
    for (int32_t x = 0; x < width; ++x) points[size_t(x)] = {float(x), float(sums[size_t(x)])};
    dpeakvalInfo pv{};
    // A frame without a usable peak-to-valley is passed over and does not end the search.
    if (sm_profile_peakval(&profile, FLT_MAX, &pv)) continue;
    if (pv.pv / fb->window.height > 0.25 * full) {
      if (f < 0) f = i;
      l = i;
    }
  }
  if (f < 0) {
    tb_printf("et_find_modulation, error finding modulation.\n");
    return ERR_NOT_ENOUGH_DATA;
  }
  *first = int32_t(f + 0.2 * (l - f));
  *last = int32_t(l - 0.2 * (l - f));
  return 0;
}

// Only heights are recentred; x keeps the original times, so a trimmed trace need not start at 0.
// The capacity stays as it was.
int et_trim_curve(flt_pnt2_ary* trace, int32_t first, int32_t last) {
  if (first < 0 || last < first || last >= trace->count) return ERR_INVALID_PARAM;
  const std::vector<flt_pnt2> kept(trace->items + first, trace->items + last + 1);
  double sum = 0;
  for (const flt_pnt2& p : kept) sum += p.y;
  const double mean = sum / double(kept.size());
  trace->count = last - first + 1;
  for (size_t i = 0; i < kept.size(); ++i) trace->items[i] = {kept[i].x, float(kept[i].y - mean)};
  return 0;
}

int et_remove_trend(flt_pnt2*, flt_pnt2_ary* trace, int32_t, int8_t remove) {
  // A single point (a scan with one modulated frame) has no line; it is left as it is.
  if (trace->count < 2) return 0;
  double c[4] = {}, rms = 0;
  // A failed fit is not reported: the trace stays unchanged and the answer is still 0.
  if (fi_poly_fit_pnt2(trace, 2, c, &rms)) return 0;
  if (remove)
    for (int32_t i = 0; i < trace->count; ++i)
      trace->items[i].y = float(trace->items[i].y - (c[0] + c[1] * trace->items[i].x));
  return 0;
}

int et_noise_spectrum(flt_pnt2_ary* spectrum, const flt_pnt2* series, double rate, int32_t n) {
  int32_t N = 2;
  while (N < n && N < kMaxSpectrum) N *= 2;
  if (n <= 2 || N < 32) {
    tb_printf("Too few frames for environ test FFT.\n");
    return ERR_NOT_ENOUGH_DATA;
  }
  // For n = 300, N is 512 and the values start at index 106; for n = 2000, N is 1024 and the first
  // 1024 values fill it. The limit of 32 refuses n up to 16.
  const int32_t used = n < N ? n : N;
  std::vector<float> re(size_t(N), 0.0f), im(size_t(N), 0.0f);
  double sum = 0;
  for (int32_t i = 0; i < used; ++i) sum += series[i].y;
  // Taking the mean out before padding keeps the data level with the surrounding zeros, so no step
  // arises at the edges to leak into the spectrum.
  const double mean = sum / used;
  const int32_t c = (N - used) / 2;
  for (int32_t i = 0; i < used; ++i) re[size_t(c + i)] = float(series[i].y - mean);
  fft_window_floats(re.data(), PROFILE_WIN_HAMMING, N);
  if (int err = u_fft(re.data(), im.data(), N, 1, 0)) return err;
  if (int err = dm_resize_flt_pnt2_ary(spectrum, N / 2, 0)) return err;
  for (int32_t k = 0; k < N / 2; ++k) {
    const double a = std::hypot(double(re[size_t(k)]), double(im[size_t(k)])) / (N / 2) * kAmplitudeFactor;
    spectrum->items[k] = {float(k * rate / (N - 1)), k == 0 ? 0.0f : float(a)};
  }
  spectrum->count = N / 2;
  return 0;
}

int et_write_error_file(const flt_pnt2_ary* trace) { return write_curve("error.txt", trace); }
int et_write_vibes_file(const flt_pnt2_ary* spectrum) { return write_curve("vibes.txt", spectrum); }
