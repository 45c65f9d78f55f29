/*
 * Measures fringes along one line of samples and fits trends through points, keeping no state
 * between calls. line_fft_peak gets a fringe count from a windowed transform, and line_dft_phase
 * measures amplitude and phase at a frequency its caller supplies, which may be that count.
 * poly_fit_points stands apart and solves least squares through the normal equations.
 */
#include "analysis/white_light/line_signal.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/texture/spectra/profile_spectrum.h"
#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/hooks.h"
#include "core/numeric/fft.h"

int line_fft_peak(const int32_t* samples, int32_t n, float* freq, float* work, int32_t* fftSize) {
  *freq = 0;
  const int32_t N = n >= 512 ? 512 : n >= 256 ? 256 : n >= 128 ? 128 : 0;
  *fftSize = N;
  if (N == 0) {
    tb_printf("line too short for fft\n");
    return 1;
  }
  float re[512], im[512];
  const int32_t first = (n - N) / 2;
  for (int32_t i = 0; i < N; ++i) {
    re[i] = float(samples[first + i]);
    im[i] = 0;
  }
  fft_window_floats(re, PROFILE_WIN_HANN, N);
  if (u_fft(re, im, N, 1, 0)) return -1;
  // The bin of 30 cycles over the whole line: no more fringes than that are looked for.
  const int32_t K = N * 30 / n;
  for (int32_t b = 2; b <= K; ++b) work[b] = std::sqrt(re[b] * re[b] + im[b] * im[b]);
  int32_t P = -1;
  float best = -100;
  // Bins 2 and 3 are stored but not searched. With n = 1000 and N = 512 the search ends at bin 512
  // * 30 / 1000 = 15.
  for (int32_t b = 4; b <= K; ++b)
    if (work[b] > best) {
      best = work[b];
      P = b;
    }
  for (int32_t b = K + 1; b <= 30; ++b) work[b] = 0;
  if (P > 4 && P < K) {
    // m1 is above m0 and at least m2, so the divisor is positive. A symmetric peak at bin 8 gives
    // 8 * 1000 / 512 = 15.6 fringes.
    const float m0 = work[P - 1], m1 = work[P], m2 = work[P + 1];
    *freq = (float(P) + (m2 - m0) / (2 * (2 * m1 - m0 - m2))) * float(n) / float(N);
    return 0;
  }
  return P >= 0 && P == K ? 2 : -1;
}

void line_dft_phase(const int32_t* samples, int32_t n, int32_t* used, double freq, float* amplitude, float* phase) {
  if (n > 1060) n = 1060;
  const int32_t k = int32_t(freq);
  // With n = 1000 and freq = 12.5, k is 12 and m is 960: twelve periods of 80 samples, so the
  // frequency falls exactly on bin k.
  int32_t m = int32_t(double(n) * k / freq + 0.5);
  if (m > n) m = n;
  *used = m;
  *amplitude = 0;
  *phase = 0;
  if (m < 1) return;
  const int32_t first = (n - m) / 2;
  float y = 0, x = 0;
  for (int32_t i = 0; i < m; ++i) {
    const float w = float((1 - std::cos(2 * std::numbers::pi * i / m)) * samples[first + i]);
    const float theta = float(i * 2 * std::numbers::pi * k / m);
    y += w * std::cos(theta);
    x -= w * std::sin(theta);
  }
  *amplitude = float(std::sqrt((double(x) * x + double(y) * y) * (n / m)));
  *phase = float(std::atan2(y, x) * 180 / std::numbers::pi);
}

int poly_fit_points(const flt_pnt2_ary* pts, int32_t type, double* c, double* rms) {
  if (type < 2 || type > 4) return ERR_INVALID_PARAM;
  double sx[7] = {}, sxy[4] = {};
  const int32_t n = pts->items ? pts->count : 0;
  for (int32_t i = 0; i < n; ++i) {
    const double x = pts->items[i].x, y = pts->items[i].y;
    double p = 1;
    for (int e = 0; e <= 6; ++e, p *= x) {
      sx[e] += p;
      if (e < 4) sxy[e] += p * y;
    }
  }
  double a[16];
  for (int r = 0; r < 4; ++r)
    for (int q = 0; q < 4; ++q) a[r * 4 + q] = sx[r + q];
  // The terms from type upward start at zero, so the one cubic expression below serves the line
  // and the parabola too.
  double coef[4] = {};
  if (int err = fi_solve_normal(type, 4, a, coef, sxy)) return err;
  for (int e = 0; e < type; ++e) c[e] = coef[e];
  double ss = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double x = pts->items[i].x;
    const double d = coef[0] + x * (coef[1] + x * (coef[2] + x * coef[3])) - pts->items[i].y;
    ss += d * d;
  }
  *rms = n > 0 ? std::sqrt(ss / n) : 0;
  return 0;
}
