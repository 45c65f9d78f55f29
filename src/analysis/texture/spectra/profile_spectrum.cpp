#include "analysis/texture/spectra/profile_spectrum.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "analysis/kernels/least_squares.h"
#include "analysis/kernels/fixed_fft.h"
#include "core/errors.h"
#include "core/numeric/fft.h"
#include "core/numeric/numeric_util.h"
#include "core/hooks.h"
#include "core/profile/profile_range.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"

namespace {

struct FloatPairScratch {
  float* re = nullptr;
  float* im = nullptr;
  explicit FloatPairScratch(int n) {
    re = static_cast<float*>(dm_alloc(2 * size_t(n) * sizeof(float)));
    im = re ? re + n : nullptr;
  }
  ~FloatPairScratch() { dm_free(re); }
  FloatPairScratch(const FloatPairScratch&) = delete;
  FloatPairScratch& operator=(const FloatPairScratch&) = delete;
};

// The spectrum of one profile, with the transform's arrays supplied by the caller. The total
// power is summed in order, one dependent addition per bin (a sixth of an averaged spectrum's
// time): only where it is asked for (with_total), else it is left at 0.
int spectrum_into(const slice* s, spectrumInfo* info, int window, float* re, float* im, bool with_total) {
  int32_t span = 0, n = 0;
  if (int err = sm_fft_size(s, &span, &n)) return err;
  if (n > kMaxProfileFft) return ERR_ARRAY_TOO_LARGE_FOR_FFT;
  if (int err = sm_fft_profile(const_cast<slice*>(s), re, im, window, n, 0)) return err;
  double total = 0;
  if (with_total) {
    for (int k = 0; k < n; ++k) {
      const float p = re[k] * re[k] + im[k] * im[k];
      re[k] = p;
      total += p;
    }
  } else {
    for (int k = 1; k < n / 2; ++k) re[k] = re[k] * re[k] + im[k] * im[k];
  }
  if (int err = dm_resize_flt_pnt2_ary(&info->curve, n / 2 - 1, 1)) return err;
  for (int i = 0; i < n / 2 - 1; ++i) info->curve.items[i] = {float(i + 1), re[i + 1]};
  info->span = span;
  info->fft_size = n;
  info->total_power = total;
  return 0;
}

}  // namespace

void fft_window_floats(float* values, int type, int n) {
  if (n < 2 || type < PROFILE_WIN_HANN || type > PROFILE_WIN_BLACKMAN) return;
  // Raised-cosine sums scaled so that each window's mean square is 1.
  static const double kScale[3] = {std::sqrt(2.0 / 1728), std::sqrt(2.0 / 1987), std::sqrt(2.0 / 1523)};
  const double scale = kScale[type - PROFILE_WIN_HANN];
  for (int i = 0; i < n; ++i) {
    const double x = 2.0 * std::numbers::pi * i / (n - 1);
    double w;
    if (type == PROFILE_WIN_HANN)
      w = 24 - 24 * std::cos(x);
    else if (type == PROFILE_WIN_HAMMING)
      w = 27 - 23 * std::cos(x);
    else
      w = 21 - 25 * std::cos(x) + 4 * std::cos(2 * x);
    values[i] *= float(w * scale);
  }
}

int sm_fft_size(const slice* s, int32_t* span, int32_t* n) {
  if (!s || !span || !n) return ERR_BAD_PARAM;
  int32_t first = 0, last = 0;
  if (int err = sm_slice_valid_range(s, &first, &last)) return err;
  *span = last - first + 1;
  if (*span < 8) return ERR_NOT_ENOUGH_DATA;
  if (*span > (int32_t(1) << 30)) return ERR_ARRAY_TOO_LARGE_FOR_FFT;
  *n = int32_t(u_ceil_pow2(*span));
  return 0;
}

int sm_fft_profile(slice* s, float* re, float* im, int window, int n, char inverse) {
  if (!s || !re || !im) return ERR_BAD_PARAM;
  if (s->count < 8) return ERR_NOT_ENOUGH_DATA;
  if (n > kMaxProfileFft) return ERR_ARRAY_TOO_LARGE_FOR_FFT;
  int32_t first = -1, last = -1;
  const int range = sm_slice_valid_range(s, &first, &last);
  if (!inverse) {
    std::fill(re, re + n, 0.0f);
    std::fill(im, im + n, 0.0f);
    if (range || last - first + 1 < 8) return ERR_NOT_ENOUGH_DATA;
    // A span longer than the arrays would be written past their end.
    if (last - first + 1 > n) return ERR_BAD_PARAM;
    for (int32_t i = first; i <= last; ++i) {
      const int32_t v = s->items[i].z;
      re[i - first] = v < kNoDataMin ? float(v) : 0.0f;
    }
    fft_window_floats(re, window, n);
    if (int err = u_fft(re, im, n, 1, 0)) return err;
    return 0;
  }
  if (range) return range;
  if (last - first + 1 > n) return ERR_BAD_PARAM;
  fft_window_floats(re, window, n);
  if (int err = u_fft(re, im, n, 1, 1)) return err;
  for (int32_t i = first; i <= last; ++i) {
    int32_t& z = s->items[i].z;
    if (z >= kNoDataMin) continue;
    const double v = re[i - first];
    z = v > -2147483648.0 && v < 2147483648.0 ? int32_t(v) : kNoData;
  }
  return 0;
}

int calc_spectrum_info(const slice* s, spectrumInfo* info, int window) {
  FloatPairScratch f(kMaxProfileFft);
  if (!f.re) return ERR_NO_MEM;
  return spectrum_into(s, info, window, f.re, f.im, true);
}

void sm_psd_accumulate(const spectrumInfo* info, int length, double height_factor, double pixel_size,
                       flt_pnt2_ary* sum) {
  const double span = info->span, n = info->fft_size, len = length;
  const int count = std::min(info->curve.count, sum->count);
  const double m = info->curve.count;
  const double e = span / (n * len);
  const double s = height_factor * height_factor * 4.0 * pixel_size * len / (span * span);
  for (int i = 0; i < count; ++i) {
    const flt_pnt2& p = info->curve.items[i];
    sum->items[i].x += float(p.x * e);
    sum->items[i].y += float((p.y / m + 1.0) * s);
  }
}

namespace {

// The loops below are written in vectors of four: the compiler's cost model at -O2 vectorises no
// loop whose length is known only at run time. Each lane computes what the scalar expression does.
using Ints4 = int32_t __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));

// One line of a map as a profile: its valid span (first .. first + span - 1), the transform
// length and the status the profile transform gives it (sm_fft_size's checks).
struct Line {
  int32_t first = 0, span = 0, n = 0;
  int err = 0;
};

// The lines' spectra, each scaled to a density as sm_psd_accumulate scales it. Point k of line j
// is at data[j * line_step + k * point_step].
struct Lines {
  const int32_t* data;
  int length;
  size_t line_step, point_step;
  double pixel_size, height_factor;
  int32_t at(int line, int k) const { return data[size_t(line) * line_step + size_t(k) * point_step]; }
  Line shape(int line) const {
    Line l;
    int32_t first = 0, last = length - 1;
    while (first < length && at(line, first) >= kNoDataMin) ++first;
    if (first == length) {
      l.err = ERR_ALL_BAD_DATA;
      return l;
    }
    while (at(line, last) >= kNoDataMin) --last;
    l.first = first;
    l.span = last - first + 1;
    if (l.span < 8) l.err = ERR_NOT_ENOUGH_DATA;
    else if ((l.n = int32_t(u_ceil_pow2(l.span))) > kMaxProfileFft) l.err = ERR_ARRAY_TOO_LARGE_FOR_FFT;
    return l;
  }
  // The first `count` of the scaled bins 1 .. n / 2 - 1 of the line (l.err == 0) into y, as
  // sm_psd_accumulate adds them; f holds kMaxProfileFft + 2 floats. transform is the caller's,
  // made again when the line's length differs.
  int density(int line, const Line& l, int count, float* y, float* f, std::unique_ptr<FftRealPower>& transform) const {
    float* values = f;
    float* power = f;  // the transform reads the values before it writes the power
    int i = 0;
    if (point_step == 1) {
      const int32_t* p = data + size_t(line) * line_step + l.first;
      for (; i + 4 <= l.span; i += 4) {
        Ints4 v;
        std::memcpy(&v, p + i, sizeof v);
        const Floats4 r = v < kNoDataMin ? __builtin_convertvector(v, Floats4) : 0.0f;
        std::memcpy(values + i, &r, sizeof r);
      }
    }
    for (; i < l.span; ++i) {
      const int32_t v = at(line, l.first + i);
      values[i] = v < kNoDataMin ? float(v) : 0.0f;
    }
    std::fill(values + l.span, values + l.n, 0.0f);
    if (!transform || transform->length() != l.n) transform = std::make_unique<FftRealPower>(l.n);
    if (!transform->ok()) return ERR_NO_MEM;
    transform->power(values, power);
    const double m = l.n / 2 - 1, len = length, span = l.span;
    const double s = height_factor * height_factor * 4.0 * pixel_size * len / (span * span);
    int k = 0;
    for (; k + 4 <= count; k += 4) {
      Floats4 p;
      std::memcpy(&p, power + k + 1, sizeof p);
      const Floats4 r = __builtin_convertvector((__builtin_convertvector(p, Doubles4) / m + 1.0) * s, Floats4);
      std::memcpy(y + k, &r, sizeof r);
    }
    for (; k < count; ++k) y[k] = float((power[k + 1] / m + 1.0) * s);
    return 0;
  }
};

// The lines' sums of bins first .. end - 1: the bin positions float(float(i + 1) * e) of each and
// its scaled spectrum y, added in vectors.
void add_line(float* sx, float* sy, const float* y, int first, int end, const Line& l, int length) {
  const double e = double(l.span) / (double(l.n) * double(length));
  int i = first;
  for (; i + 4 <= end; i += 4) {
    const Floats4 at = Floats4{1, 2, 3, 4} + float(i);  // exact below 2^24
    Floats4 x, v, w;
    std::memcpy(&x, sx + i, sizeof x);
    std::memcpy(&v, sy + i, sizeof v);
    std::memcpy(&w, y + i, sizeof w);
    x += __builtin_convertvector(__builtin_convertvector(at, Doubles4) * e, Floats4);
    v += w;
    std::memcpy(sx + i, &x, sizeof x);
    std::memcpy(sy + i, &v, sizeof v);
  }
  for (; i < end; ++i) {
    sx[i] += float(float(i + 1) * e);
    sy[i] += y[i];
  }
}

// From kParallelSpreadPoints points the lines' spectra are taken on the shared workers, in chunks
// of this many lines.
constexpr int kChunkLines = 32;

// Averages the spectra of `lines` profiles of `length` points. A line that cannot be transformed
// counts the last one before it that could again; the call answers the last line's status.
int average_psd(const datamat* m, int lines, int length, size_t line_step, size_t point_step,
                double pixel_size, double height_factor, flt_pnt2_ary* out) {
  if (!m || !out || !m->matrix || m->size == 0 || lines < 1 || length < 1) return ERR_INVALID_PARAM;
  const Lines src{m->matrix, length, line_step, point_step, pixel_size, height_factor};
  std::vector<Line> shape(static_cast<size_t>(lines));
  std::vector<int> source(static_cast<size_t>(lines));
  for (int line = 0; line < lines; ++line) {
    shape[size_t(line)] = src.shape(line);
    source[size_t(line)] = shape[size_t(line)].err == 0 || line == 0 ? line : source[size_t(line) - 1];
  }
  if (int err = shape[0].err) return err;
  const int bins = shape[0].n / 2 - 1;
  if (int err = out->items ? dm_resize_flt_pnt2_ary(out, bins, 1) : (out->count = bins, dm_alloc_flt_pnt2_ary(out)))
    return err;
  auto count_of = [&](const Line& l) { return std::min(l.n / 2 - 1, bins); };
  // Each chunk of lines sums its lines' spectra in line order, and the chunks' sums are added in
  // chunk order: the same sums however the chunks are shared out.
  const int32_t chunks = (lines + kChunkLines - 1) / kChunkLines;
  std::vector<float> sums(size_t(chunks) * 2 * bins, 0.0f);
  std::atomic<int> failed{0};
  auto take = [&](int32_t first, int32_t end) {
    FloatPairScratch f(kMaxProfileFft);
    std::vector<float> y(static_cast<size_t>(bins));
    std::unique_ptr<FftRealPower> transform;
    if (!f.re) {
      failed = ERR_NO_MEM;
      return;
    }
    for (int32_t chunk = first; chunk < end; ++chunk) {
      float* sx = sums.data() + size_t(chunk) * 2 * bins;
      float* sy = sx + bins;
      for (int line = chunk * kChunkLines; line < std::min(lines, (chunk + 1) * kChunkLines); ++line) {
        const Line& l = shape[size_t(source[size_t(line)])];
        const int count = count_of(l);
        if (int err = src.density(source[size_t(line)], l, count, y.data(), f.re, transform)) {
          failed = err;
          return;
        }
        add_line(sx, sy, y.data(), 0, count, l, length);
      }
    }
  };
  if (int64_t(lines) * length >= kParallelSpreadPoints)
    u_parallel_bands(chunks, 1, take);
  else
    take(0, chunks);
  if (int err = failed.load()) return err;
  std::vector<float> sx(static_cast<size_t>(bins), 0.0f), sy(static_cast<size_t>(bins), 0.0f);
  for (int32_t chunk = 0; chunk < chunks; ++chunk) {
    const float* cx = sums.data() + size_t(chunk) * 2 * bins;
    for (int i = 0; i < bins; ++i) {
      sx[size_t(i)] += cx[i];
      sy[size_t(i)] += cx[bins + i];
    }
  }
  for (int i = 0; i < bins; ++i) out->items[i] = {sx[size_t(i)] / float(lines), sy[size_t(i)] / float(lines)};
  return lines > 1 ? shape[size_t(lines) - 1].err : 0;
}

}  // namespace

int mt_avg_x_psd(const datamat* m, double pixel_size, double height_factor, flt_pnt2_ary* out) {
  if (!m) return ERR_INVALID_PARAM;
  return average_psd(m, m->window.height, m->window.width, size_t(m->window.width), 1, pixel_size,
                     height_factor, out);
}

int mt_avg_y_psd(const datamat* m, double pixel_size, double height_factor, flt_pnt2_ary* out) {
  if (!m) return ERR_INVALID_PARAM;
  return average_psd(m, m->window.width, m->window.height, 1, size_t(m->window.width), pixel_size,
                     height_factor, out);
}

int calc_autocov_info(const slice* s, autocovInfo* info) {
  if (!s || !info) return ERR_BAD_PARAM;
  if (s->count <= 7) return ERR_NOT_ENOUGH_DATA;
  int32_t first = 0, last = 0;
  if (int err = sm_slice_valid_range(s, &first, &last)) return err;
  const int32_t m = last - first + 1;
  if (m <= 7) return ERR_NOT_ENOUGH_DATA;
  int bits = 0;
  for (int32_t v = m; v; v >>= 1) ++bits;
  const int n = 1 << (bits + 1);
  if (n > kFxMaxLength) return ERR_ARRAY_TOO_LARGE_FOR_FFT;

  int32_t re[kFxMaxLength] = {}, im[kFxMaxLength] = {};
  for (int32_t i = 0; i < m; ++i) re[i] = s->items[first + i].z;
  int32_t used = 0;
  if (int err = u_fit_line(re, re, 0, m, &used, nullptr, nullptr)) return err;
  bool any = false, nonzero = false;
  double sum_sq = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (re[i] >= kNoDataMin) {
      re[i] = 0;
      continue;
    }
    any = true;
    nonzero |= re[i] != 0;
    sum_sq += double(re[i]) * re[i];
  }
  if (!any) return ERR_ALL_BAD_DATA;
  if (!nonzero) return ERR_CANT_CALCULATE;
  info->variance = sum_sq / m;

  fxfft_bitrev_table(n);
  fxfft_prescale(re, im, n);
  fxfft_twiddles(0, n);
  fxfft_transform(re, im, n, 1, nullptr, 0);
  int64_t power[kFxMaxLength];
  int64_t peak = 0;
  for (int k = 0; k < n; ++k) {
    const int64_t a = re[k] >> 1, b = im[k] >> 1;
    power[k] = a * a + b * b;
    peak = std::max(peak, power[k]);
  }
  if (peak == 0) return ERR_CANT_CALCULATE;
  int shift = 0;
  while (peak > 32768) {
    peak >>= 1;
    ++shift;
  }
  for (int k = 0; k < n; ++k) {
    re[k] = int32_t(power[k] >> shift);
    im[k] = 0;
  }
  fxfft_prescale(re, im, n);
  fxfft_twiddles(1, n);
  fxfft_transform(re, im, n, 1, nullptr, 0);
  re[m] = 0;
  std::copy(re, re + m + 1, info->acv);

  info->npoints = m;
  const int64_t dx = int64_t(s->items[last].x) - s->items[first].x;
  const int64_t dy = int64_t(s->items[last].y) - s->items[first].y;
  info->length2 = int32_t(dx * dx + dy * dy);
  info->corr_length = m;
  for (int32_t l = 1; l <= m; ++l)
    if (info->acv[l] < 0) {
      info->corr_length = l + double(info->acv[l]) / (info->acv[l - 1] - info->acv[l]);
      break;
    }
  return 0;
}
