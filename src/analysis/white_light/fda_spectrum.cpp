#include "analysis/white_light/fda_spectrum.h"

#include <fftw3.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "core/numeric/fft.h"

namespace {

// 2^18 cos and sin of 2 pi k (n - 32) / 64 for k = 12..20, from the rounded quarter-wave table.
struct Twiddles {
  alignas(64) int32_t cos[9][64];
  alignas(64) int32_t sin[9][64];
};

int32_t round_away(double v) { return int32_t(v >= 0 ? v + 0.5 : v - 0.5); }

Twiddles make_twiddles() {
  int32_t qc[17], qs[17];
  for (int i = 0; i <= 16; ++i) {
    qc[i] = round_away(std::cos(2 * M_PI * i / 64) * 262144.0);
    qs[i] = round_away(std::sin(2 * M_PI * i / 64) * 262144.0);
  }
  auto cos_of = [&](int j) { return j <= 16 ? qc[j] : j <= 32 ? -qc[32 - j] : j <= 48 ? -qc[j - 32] : qc[64 - j]; };
  auto sin_of = [&](int j) { return j <= 16 ? qs[j] : j <= 32 ? qs[32 - j] : j <= 48 ? -qs[j - 32] : -qs[64 - j]; };
  Twiddles t{};
  for (int k = 12; k <= 20; ++k)
    for (int n = 0; n < 64; ++n) {
      int j = ((k * (n - 32)) % 64 + 64) % 64;
      t.cos[k - 12][n] = cos_of(j);
      t.sin[k - 12][n] = sin_of(j);
    }
  return t;
}

const Twiddles& twiddles() {
  static const Twiddles t = make_twiddles();  // built once, thread-safe
  return t;
}

// The common per-bin rule: power, flag, phase, strongest bin.
inline void take_bin(float x, float y, int32_t b, fdaBin* bins, uint8_t* flags, int32_t* strongest, float* power,
                     float threshold) {
  const float p = x * x + y * y;
  const bool on = p > threshold;
  flags[b] = on;
  bins[b].power = p;
  bins[b].phase = on ? std::atan2(y, x) : 0.0f;
  if (on && p > *power) {
    *power = p;
    *strongest = b;
  }
}

std::atomic<fftw_plan> g_plan{nullptr};

fftw_plan plan64() {
  fftw_plan p = g_plan.load(std::memory_order_acquire);
  if (p) return p;
  std::lock_guard<std::mutex> lock(u_fft_planner_lock());
  p = g_plan.load(std::memory_order_relaxed);
  if (p) return p;
  auto* in = static_cast<double*>(fftw_malloc(64 * sizeof(double)));
  auto* out = static_cast<fftw_complex*>(fftw_malloc(33 * sizeof(fftw_complex)));
  {
    FftPlanningWatch watch;
    p = fftw_plan_dft_r2c_1d(64, in, out, FFTW_MEASURE);
  }
  fftw_free(in);
  fftw_free(out);
  g_plan.store(p, std::memory_order_release);
  return p;
}

// The real transform of 64 samples, turned into the common convention over the band.
void real_spectrum(const double* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest, float* power,
                   float threshold) {
  alignas(64) double in[64];
  alignas(64) fftw_complex out[33];
  for (int n = 0; n < 64; ++n) in[n] = s[n];
  fftw_execute_dft_r2c(plan64(), in, out);
  for (int32_t b = 0; b < band.count; ++b) {
    const int32_t k = band.first + b;
    const double re = out[k][0], im = out[k][1];
    // (-1)^k times the conjugate: the phase referred to sample 32.
    const float x = float(k & 1 ? -re : re), y = float(k & 1 ? im : -im);
    take_bin(x, y, b, bins, flags, strongest, power, threshold);
  }
}

}  // namespace

void dft64_init_tables() { (void)twiddles(); }

void dft64_bins(const uint8_t* samples, int32_t re[9], int32_t im[9]) {
  const Twiddles& t = twiddles();
  // Sums taken modulo 2^32: every true result fits in 32 bits (the twiddles of a bin sum to 0).
  for (int k = 0; k < 9; ++k) {
    uint32_t r = 0, i = 0;
    for (int n = 0; n < 64; ++n) {
      r += uint32_t(samples[n]) * uint32_t(t.cos[k][n]);
      i += uint32_t(samples[n]) * uint32_t(t.sin[k][n]);
    }
    re[k] = int32_t(r);
    im[k] = int32_t(i);
  }
}

void fda_spec8_band(const uint8_t* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest, float* power,
                    float threshold) {
  int32_t re[9], im[9];
  dft64_bins(s, re, im);
  for (int32_t b = 0; b < band.count; ++b) {
    const int32_t k = band.first + b;
    take_bin(float(re[k - 12]), float(im[k - 12]), b, bins, flags, strongest, power, threshold);
  }
}

void fda_spec8_full(const uint8_t* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest, float* power,
                    float threshold) {
  double d[64];
  for (int n = 0; n < 64; ++n) d[n] = s[n];
  real_spectrum(d, band, bins, flags, strongest, power, threshold);
}

void fda_spec16_full(const double* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest, float* power,
                     float threshold) {
  real_spectrum(s, band, bins, flags, strongest, power, threshold);
}

void fda_spectrum_prepare() {
  dft64_init_tables();
  (void)plan64();
}

void fda_spectrum_release() {
  std::lock_guard<std::mutex> lock(u_fft_planner_lock());
  if (fftw_plan p = g_plan.exchange(nullptr)) fftw_destroy_plan(p);
}

void fda_phase_fit(const fdaBin* bins, int n, float* slope, float* intercept) {
  constexpr float kPi = 3.1415927f, kTwoPi = 6.2831855f;
  float s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
  float prev = 0;
  for (int i = 0; i < n; ++i) {
    float y = bins[i].phase;
    if (i > 0) {
      if (y - prev > kPi)
        y -= kTwoPi;
      else if (prev - y > kPi)
        y += kTwoPi;
    }
    prev = y;
    const float w = bins[i].power, x = float(i);
    s += w;
    sx += w * x;
    sxx += w * x * x;
    sy += w * y;
    sxy += w * x * y;
  }
  const float d = 1.0f / (sxx * s - sx * sx);
  *slope = (sxy * s - sy * sx) * d;
  *intercept = (sy * sxx - sxy * sx) * d;
}
