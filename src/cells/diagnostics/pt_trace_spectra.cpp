/*
 * Turns point traces into derived curves and summary numbers, holding no state between calls but
 * the caller's PtTraceWork. The FFT and FDA paths pack the valid samples together, so a frame
 * without a value shortens the trace, then pad to a power of two and transform in place. The OPD
 * path must keep every frame paired with its phase, so it turns away a trace with a gap and uses
 * its own buffers. Since the FFT and FDA paths overwrite the same work buffers, one PtTraceWork
 * serves calls in sequence, not at the same time.
 */
#include "cells/diagnostics/pt_trace_spectra.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "analysis/texture/spectra/profile_spectrum.h"
#include "analysis/texture/spectra/uneven_spectrum.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "core/errors.h"
#include "core/numeric/fft.h"
#include "core/profile/profile_range.h"
#include "core/record_alloc.h"

// Both transform buffers get their full size once; padded_length caps n at the same limit, so no
// later call has to grow them.
PtTraceWork::PtTraceWork()
    : re(kPtTraceMaxPoints), im(kPtTraceMaxPoints) {}

namespace {

// The valid values among the first m points into w->values; their mean.
double valid_values(const flt_pnt2_ary* trace, int32_t m, PtTraceWork* w) {
  const int32_t count = std::min(m, trace->count);
  w->values.clear();
  double sum = 0;
  for (int32_t k = 0; k < count; ++k)
    if (dm_valid(trace->items[k].y)) {
      w->values.push_back(trace->items[k].y);
      sum += trace->items[k].y;
    }
  return w->values.empty() ? 0.0 : sum / double(w->values.size());
}

// The padded transform length for j values; 0 above the largest.
int32_t padded_length(size_t j) {
  // 300 values give 512, 8192 stay 8192, and 8193 double to 16384, which is reported as 0.
  int32_t n = 2;
  while (size_t(n) < j && n <= kPtTraceMaxPoints) n *= 2;
  return n > kPtTraceMaxPoints ? 0 : n;
}

// Normalised frequency of bin k of n/2 bins: the last one is 0.5; with n = 2 the only bin is 0.
float bin_frequency(int32_t k, int32_t n) { return n > 2 ? float(double(k) / (n / 2 - 1) * 0.5) : 0.0f; }

}  // namespace

int pt_trace_fft_curve(const flt_pnt2_ary* trace, int32_t m, int window, bool normalise, PtTraceWork* w,
                       flt_pnt2_ary* curve) {
  const double mean = valid_values(trace, m, w);
  const size_t j = w->values.size();
  if (j == 0) return kPtCurveNone;
  const int32_t n = padded_length(j);
  if (n == 0) return ERR_ARRAY_TOO_LARGE_FOR_FFT;
  float* re = w->re.data();
  float* im = w->im.data();
  // Writes all n entries, because the buffers still hold the previous trace's transform.
  for (int32_t k = 0; k < n; ++k) {
    re[k] = size_t(k) < j ? float(w->values[size_t(k)] - mean) : 0.0f;
    im[k] = 0.0f;
  }
  fft_window_floats(re, window, n);
  if (int err = u_fft(re, im, n, 1, 0)) return err;
  if (int err = dm_resize_flt_pnt2_ary(curve, n / 2, 1)) return err;
  float top = 0;
  for (int32_t k = 0; k < n / 2; ++k) {
    const float y = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    curve->items[k] = {bin_frequency(k, n), y};
    top = std::max(top, y);
  }
  // An all-zero spectrum stays zero rather than becoming not-a-number.
  if (normalise && top > 0)
    for (int32_t k = 0; k < n / 2; ++k) curve->items[k].y /= top;
  return 0;
}

size_t pt_trace_opd_curves(const flt_pnt2_ary* traces, size_t count, int32_t m, const double* phases,
                           int32_t nphases, double fEnd, double xscale, int window, bool normalise, flt_pnt2_ary* curves,
                           int* answers) {
  // The traces' mean-removed values, then their spectra in one pass over the phases: the
  // phasors of a frequency serve every trace.
  std::vector<double> values;
  // Maps position j in the batch to its trace index, since traces without a curve are left out.
  std::vector<size_t> taken;
  size_t answered = 0;
  int stop = 0;
  for (; answered < count && !stop; ++answered) {
    const flt_pnt2_ary& trace = traces[answered];
    // Longer traces would not fit the buffers; a frame without a value or without a phase
    // would swamp the sums.
    int& a = answers[answered];
    a = kPtCurveNone;
    if (m < 2 || m > kPtTraceMaxPoints || trace.count < m || nphases < m) continue;
    const size_t at = values.size();
    values.resize(at + size_t(m));
    bool valid = true;
    for (int32_t k = 0; k < m && valid; ++k) {
      valid = dm_valid(trace.items[k].y);
      values[at + size_t(k)] = trace.items[k].y;
    }
    if (!valid) {
      // Dropping the partial copy keeps the accepted traces contiguous, so the j-th one starts at
      // j * m.
      values.resize(at);
      continue;
    }
    double mean = 0;
    if ((stop = nonuniform_remove_mean(values.data() + at, m, phases, &mean)) != 0) {
      a = stop;
      values.resize(at);
      break;
    }
    a = 0;
    taken.push_back(answered);
  }
  // The break skipped the loop's increment, so the failing trace is counted here; the traces
  // accepted before it are still computed below.
  if (stop) ++answered;
  if (taken.empty()) return answered;
  // 100 frames give 250 frequencies, 30 frames are raised to 100, and 4000 frames are held at
  // 8192.
  const int32_t K = std::clamp(int32_t(m * 2.5), int32_t(100), int32_t(kPtTraceMaxPoints));
  std::vector<double> f(static_cast<size_t>(K)), amplitude(taken.size() * size_t(K)), peaks(taken.size());
  // Pointers are taken only now that values has stopped growing, as a resize could move its
  // storage.
  std::vector<const double*> v(taken.size());
  std::vector<double*> out(taken.size());
  for (size_t j = 0; j < taken.size(); ++j) {
    v[j] = values.data() + j * size_t(m);
    out[j] = amplitude.data() + j * size_t(K);
  }
  linspace_zero(K, fEnd, f.data());
  if (int err = nonuniform_spectra(v.data(), int(taken.size()), phases, m, 0.0, fEnd, K, window, normalise ? 1 : 0,
                                   out.data(), peaks.data())) {
    // The shared pass failed for the whole batch, so the error goes to its first trace, and the
    // returned count leaves out all later ones.
    answers[taken[0]] = err;
    return taken[0] + 1;
  }
  for (size_t j = 0; j < taken.size(); ++j) {
    flt_pnt2_ary* curve = &curves[taken[j]];
    if (int err = dm_resize_flt_pnt2_ary(curve, K, 1)) {
      answers[taken[j]] = err;
      return taken[j] + 1;
    }
    for (int32_t k = 0; k < K; ++k) curve->items[k] = {float(f[size_t(k)] * xscale), float(out[j][k])};
  }
  return answered;
}

int pt_trace_opd_curve(const flt_pnt2_ary* trace, int32_t m, const double* phases, int32_t nphases, double fEnd,
                       double xscale, int window, bool normalise, flt_pnt2_ary* curve) {
  int answer = kPtCurveNone;
  pt_trace_opd_curves(trace, 1, m, phases, nphases, fEnd, xscale, window, normalise, curve, &answer);
  return answer;
}

int pt_trace_fda_curve(const flt_pnt2_ary* trace, int32_t m, int window, PtTraceWork* w, flt_pnt2_ary* curve) {
  const double mean = valid_values(trace, m, w);
  const int32_t j = int32_t(w->values.size());
  if (j == 0) return kPtCurveNone;
  // The strongest sample (the first of equals); none when every value lies within one count of
  // the mean.
  int32_t peak = j / 2;
  double best = 0;
  for (int32_t k = 0; k < j; ++k) {
    const double dv = w->values[size_t(k)] - mean;
    // Truncation makes near-equal samples tie: deviations of 3.2 and 3.3 both score 10, and the
    // earlier one is kept.
    const double d = std::trunc(dv * dv);
    if (d > best) {
      best = d;
      peak = k;
    }
  }
  if (best == 0) return kPtCurveNone;
  const int32_t n = padded_length(size_t(j));
  if (n == 0) return ERR_ARRAY_TOO_LARGE_FOR_FFT;
  std::vector<float>& vals = w->values;
  for (float& x : vals) x = float(x - mean);
  // The window must be applied while the samples are still in frame order, before the rotation
  // moves them.
  fft_window_floats(vals.data(), window, j);
  float* re = w->re.data();
  float* im = w->im.data();
  std::fill(re, re + n, 0.0f);
  std::fill(im, im + n, 0.0f);
  // Samples before the peak wrap to the end of the buffer, with the zero padding in between. With
  // j = 5, peak = 2 and n = 8, values 2, 3, 4 go to re[0..2] and values 0, 1 to re[6..7].
  for (int32_t k = 0; k < j; ++k) {
    const int32_t t = peak + k;
    if (t < j)
      re[k] = vals[size_t(t)];
    else
      re[n - j + k] = vals[size_t(t - j)];
  }
  if (int err = u_fft(re, im, n, 1, 0)) return err;
  auto power = [&](int32_t b) { return re[b] * re[b] + im[b] * im[b]; };
  double top = -kNoDouble;
  int32_t b0 = 0;
  for (int32_t b = 3; b < n / 2; ++b) {
    const float p = power(b);
    if (p > top) {
      top = std::trunc(double(p));
      b0 = b;
    }
  }
  // Starts as an empty band. It stays empty when n is below 8, as no bin is then searched, or when
  // the truncated peak power is 0.
  int32_t low = 3, high = -1;
  if (top > 0) {
    // Walks outward from the peak to the first bin under the threshold on each side; those two
    // edge bins belong to the band. If none is found below the peak, low stays 3.
    for (int32_t b = b0; b > 0; --b)
      if (power(b) < 0.05 * top) {
        low = b;
        break;
      }
    for (int32_t b = b0; b < n / 2; ++b)
      if (power(b) < 0.05 * top) {
        high = b;
        break;
      }
  }
  // Without an upper edge no bin gets a phase: every point becomes kNoFloat and the unwrapping
  // loop does not run, yet the call still answers 0.
  if (high == -1) low = 0;
  if (int err = dm_resize_flt_pnt2_ary(curve, n / 2, 1)) return err;
  for (int32_t b = 0; b < n / 2; ++b)
    curve->items[b] = {bin_frequency(b, n), b >= low && b <= high ? std::atan2(im[b], re[b]) : kNoFloat};
  constexpr double kTwoPi = 2 * std::numbers::pi;
  // Runs upward because each bin is compared with its already corrected neighbour. After 3.0, a
  // phase of -3.0 gives d = -0.95, rounded to -1, and becomes about 3.28.
  for (int32_t b = low + 1; b <= high; ++b) {
    const double d = (double(curve->items[b].y) - curve->items[b - 1].y) / kTwoPi;
    const double k = d < 0 ? std::trunc(d - 0.5) : std::trunc(d + 0.5);
    curve->items[b].y = float(curve->items[b].y - kTwoPi * k);
  }
  return 0;
}

bool pt_curve_stats(const flt_pnt2_ary* curve, dpeakvalInfo* pv, double* length, double* span) {
  *length = curve->count;
  *span = DBL_MAX;
  // Length and span are already set, so a curve without a valid point still reports its length,
  // with DBL_MAX as span. Valid points from 3 to 9 give a span of 7, gaps between them included.
  int32_t first = -1, last = -1;
  if (sm_profile_peakval(curve, kNoFloat, pv) != 0 || sm_profile_range_below(curve, kNoFloat, &first, &last) != 0)
    return false;
  *span = last - first + 1;
  return true;
}

PtTraceLocation pt_trace_location(float x, float y, const windowInfo& frames, int32_t cameraWidth) {
  // For pixel (110, 52), a window at (100, 50) of width 64 and a camera width of 640, the camera
  // index is 33390, the window position (10, 2) and the window index 138.
  const float dx = x - float(frames.x);
  const float dy = y - float(frames.y);
  return {x, y, y * float(cameraWidth) + x, dx, dy, dx + dy * float(frames.width)};
}
