/*
 * Computes Fourier sums of samples taken at uneven times, plus the grids, mean removal and scaling
 * used around them. Each sample is multiplied by a window coefficient and a weight from the
 * spacing of its neighbours, then summed against the cosine and sine of f t, so f is in radians
 * per unit of t. One frequency can be evaluated directly, or through precomputed weights that are
 * then applied to any number of traces; whole spectra advance stored phasors instead.
 */
#include "analysis/texture/spectra/uneven_spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/errors.h"
#include "core/hooks.h"

namespace {

// Trapezoid weight of sample k; the Fourier weight halves it for the inner samples.
double trapezoid(const double* t, int n, int k) {
  // Needs at least two samples, since t[1] is read here. Times 0, 1, 3 give 0.5, 1.5 and 1, which
  // add up to the span 3.
  if (k == 0) return (t[1] - t[0]) / 2;
  if (k == n - 1) return (t[n - 1] - t[n - 2]) / 2;
  return (t[k + 1] - t[k - 1]) / 2;
}
double fourier_weight(const double* t, int n, int k) {
  const double w = trapezoid(t, n, k);
  return k == 0 || k == n - 1 ? w : w / 2;
}

}  // namespace

// Types 4 and 5 are raised-cosine windows reaching 1 in the middle; at the ends type 4 falls to
// about 0.077 and type 5 to 0. Any other type leaves the samples unweighted.
void window_coefs(int type, int n, double* w) {
  for (int i = 0; i < n; ++i) {
    const double x = n > 1 ? 2.0 * std::numbers::pi * i / (n - 1) : 0.0;
    if (type == 4)
      w[i] = 0.53856 - 0.46144 * std::cos(x);
    else if (type == 5)
      w[i] = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    else
      w[i] = 1.0;
  }
}

// work holds three blocks of kMaxTrace values: window, cosine weights, sine weights. So n must not
// exceed kMaxTrace. The weights don't depend on the sample values, so one call serves every trace
// sharing these times.
void nonuniform_dft_weights(double f, int n, int window_type, const double* t, double* work) {
  double* w = work;
  double* c = work + kMaxTrace;
  double* s = work + 2 * kMaxTrace;
  window_coefs(window_type, n, w);
  for (int k = 0; k < n; ++k) {
    const double d = w[k] * fourier_weight(t, n, k);
    c[k] = d * std::cos(f * t[k]);
    s[k] = d * std::sin(f * t[k]);
  }
}

// Requires work filled by nonuniform_dft_weights with the same n; the frequency is already
// contained in it.
void nonuniform_dft_apply(const double* v, const double* work, int n, double* sine_sum, double* cosine_sum) {
  const double* c = work + kMaxTrace;
  const double* s = work + 2 * kMaxTrace;
  double ss = 0, cs = 0;
  for (int k = 0; k < n; ++k) {
    ss += v[k] * s[k];
    cs += v[k] * c[k];
  }
  *sine_sum = ss;
  *cosine_sum = cs;
}

// w is the window, filled beforehand by the caller, for example with window_coefs.
void nonuniform_dft_point(const double* v, const double* t, const double* w, int n, double f, double* re,
                          double* im) {
  double r = 0, i = 0;
  for (int k = 0; k < n; ++k) {
    const double d = v[k] * w[k] * fourier_weight(t, n, k);
    r += d * std::cos(f * t[k]);
    i += d * std::sin(f * t[k]);
  }
  *re = r;
  *im = i;
}

// Frequencies start at f_start and stop one step short of f_end: 0 to 10 with count 5 gives 0, 2,
// 4, 6, 8. peaks keeps the largest amplitudes from before normalisation.
int nonuniform_spectra(const double* const* v, int traces, const double* t, int n, double f_start, double f_end,
                       int count, int window_type, char normalise, double* const* amplitude, double* peaks) {
  count = std::min(count, kMaxTrace);
  // The weighted samples a(k) = v w W, sample by sample for all traces, and, per sample, the
  // phasor e^(i f t) at the current frequency and its step e^(i df t): each further frequency
  // costs one complex multiplication per sample, shared by all traces, instead of a cosine and a
  // sine. The phasors are set exactly again every kReseed frequencies, so rounding never builds
  // up beyond a few hundred steps. Each trace's sums run over the samples in order, whatever the
  // number of traces.
  constexpr int kReseed = 128;
  const size_t m = size_t(std::max(n, 1)), T = size_t(std::max(traces, 0));
  auto* work = static_cast<double*>(dm_alloc((5 * m + m * T + 2 * T) * sizeof(double)));
  // Cleared before the allocation is checked, so after a failure the peaks are 0 and the
  // normalising loop leaves amplitude untouched.
  for (size_t j = 0; j < T; ++j) peaks[j] = 0;
  if (work) {
    double* zr = work;
    double* zi = work + m;
    double* sr = work + 2 * m;
    double* si = work + 3 * m;
    double* w = work + 4 * m;
    double* a = work + 5 * m;
    double* re = a + m * T;
    double* im = re + T;
    window_coefs(window_type, n, w);
    for (int k = 0; k < n; ++k) {
      const double d = w[k] * fourier_weight(t, n, k);
      // Stored sample by sample, so the inner loop over traces reads adjacent values.
      for (size_t j = 0; j < T; ++j) a[size_t(k) * T + j] = v[j][k] * d;
    }
    const double df = count > 0 ? (f_end - f_start) / count : 0.0;
    for (int k = 0; k < n; ++k) {
      sr[k] = std::cos(df * t[k]);
      si[k] = std::sin(df * t[k]);
    }
    for (int i = 0; i < count; ++i) {
      // Also true at i = 0, which gives the phasors their first values.
      if (i % kReseed == 0) {
        const double f = f_start + i * df;
        for (int k = 0; k < n; ++k) {
          zr[k] = std::cos(f * t[k]);
          zi[k] = std::sin(f * t[k]);
        }
      }
      std::fill(re, re + 2 * T, 0.0);
      // Takes the old phasor as copies because zr[k] is overwritten before zi[k] is computed.
      const auto rotate = [&](int k, double cr, double ci) {
        zr[k] = cr * sr[k] - ci * si[k];
        zi[k] = cr * si[k] + ci * sr[k];
      };
      if (T == 1) {
        // One trace (a map's pixel): its sums stay in registers.
        double r = 0, q = 0;
        for (int k = 0; k < n; ++k) {
          const double cr = zr[k], ci = zi[k];
          r += a[k] * cr;
          q += a[k] * ci;
          rotate(k, cr, ci);
        }
        re[0] = r;
        im[0] = q;
      } else {
        for (int k = 0; k < n; ++k) {
          const double* ak = a + size_t(k) * T;
          const double cr = zr[k], ci = zi[k];
          for (size_t j = 0; j < T; ++j) {
            re[j] += ak[j] * cr;
            im[j] += ak[j] * ci;
          }
          rotate(k, cr, ci);
        }
      }
      for (size_t j = 0; j < T; ++j) {
        amplitude[j][i] = std::sqrt(re[j] * re[j] + im[j] * im[j]);
        peaks[j] = std::max(peaks[j], amplitude[j][i]);
      }
    }
    dm_free(work);
  }
  if (normalise)
    for (size_t j = 0; j < T; ++j)
      if (peaks[j] > 0)
        for (int i = 0; i < count; ++i) amplitude[j][i] /= peaks[j];
  return work ? 0 : ERR_NO_MEM;
}

int nonuniform_spectrum(const double* v, const double* t, int n, double f_start, double f_end, int count,
                        int window_type, char normalise, double* amplitude, double* peak) {
  return nonuniform_spectra(&v, 1, t, n, f_start, f_end, count, window_type, normalise, &amplitude, peak);
}

// b itself is left out: n = 4 from 0 to 8 gives 0, 2, 4, 6, the same spacing rule as the
// frequencies of nonuniform_spectra.
int linspace(int n, double a, double b, double* out) {
  for (int i = 0; i < n; ++i) out[i] = i * (b - a) / n + a;
  return n;
}

int linspace_zero(int n, double x, double* out) {
  for (int i = 0; i < n; ++i) out[i] = i * x / n;
  return n;
}

// The mean is weighted by time, so densely sampled stretches don't dominate: values 3, 0, 0 at
// times 0, 1, 3 give 1.5 / 3 = 0.5, not 1. The times must span more than zero.
int nonuniform_remove_mean(double* v, int n, const double* t, double* mean) {
  double sum = 0, weight = 0;
  for (int k = 0; k < n; ++k) {
    const double w = trapezoid(t, n, k);
    sum += v[k] * w;
    weight += w;
  }
  const double m = sum / weight;
  for (int k = 0; k < n; ++k) v[k] -= m;
  *mean = m;
  return 0;
}

// The length is checked before anything is written, so v is unchanged on error. The offset comes
// off before the gain: 5 with offset 1 and gain 2 becomes 8.
int mt_pt_scale(double* v, int n, const dbl_ary* scaler, double offset) {
  if (scaler->count < n) {
    tb_printf("mt_pt_scale: n_buckets(%d) > scaler->pts(%d)\n", n, scaler->count);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  for (int i = 0; i < n; ++i) v[i] = (v[i] - offset) * scaler->items[i];
  return 0;
}

