#include "analysis/white_light/fda_spectrum.h"

#include <fftw3.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <numbers>
#include <vector>

#include "core/errors.h"
#include "core/numeric/fft.h"
#include "core/numeric/numeric_util.h"

namespace {

// 2^18 cos and sin of 2 pi k m / 64 for k = 12..20 and m = 0..31, from the rounded quarter-wave
// table. The samples at n = 32 + m and 32 - m share a cosine and have opposite sines, so each bin
// is a dot product of 32 sums and one of 32 differences (m = 0: the peak sample alone; the lone
// sample n = 0 adds (-1)^k 2^18 x_0 to the real part).
struct Twiddles {
  alignas(64) double cos[9][32];
  alignas(64) double sin[9][32];
  // The same split for 16-bit products: t = hi x 2^9 + lo with 0 <= lo < 2^9.
  alignas(64) int16_t cos_hi[9][32], cos_lo[9][32];
  alignas(64) int16_t sin_hi[9][32], sin_lo[9][32];
};


Twiddles make_twiddles() {
  int32_t qc[17], qs[17];
  for (int i = 0; i <= 16; ++i) {
    qc[i] = u_round_half_away<int32_t>(std::cos(2 * std::numbers::pi * i / 64) * 262144.0);
    qs[i] = u_round_half_away<int32_t>(std::sin(2 * std::numbers::pi * i / 64) * 262144.0);
  }
  auto cos_of = [&](int j) { return j <= 16 ? qc[j] : j <= 32 ? -qc[32 - j] : j <= 48 ? -qc[j - 32] : qc[64 - j]; };
  auto sin_of = [&](int j) { return j <= 16 ? qs[j] : j <= 32 ? qs[32 - j] : j <= 48 ? -qs[j - 32] : -qs[64 - j]; };
  Twiddles t{};
  for (int k = 12; k <= 20; ++k)
    for (int m = 0; m < 32; ++m) {
      const int j = (k * m) % 64;
      const int32_t c = cos_of(j), sn = m ? sin_of(j) : 0;
      t.cos[k - 12][m] = c;
      t.sin[k - 12][m] = sn;
      t.cos_hi[k - 12][m] = int16_t(c >> 9), t.cos_lo[k - 12][m] = int16_t(c & 511);
      t.sin_hi[k - 12][m] = int16_t(sn >> 9), t.sin_lo[k - 12][m] = int16_t(sn & 511);
    }
  return t;
}

const Twiddles& twiddles() {
  static const Twiddles t = make_twiddles();  // built once, thread-safe
  return t;
}

// The common per-bin rule: power, flag, phase, strongest bin.
inline void take_bin(float x, float y, int32_t b, fdaBin* bins, uint8_t* flags, int32_t* strongest, float* power,
                     float threshold, bool phases) {
  const float p = x * x + y * y;
  const bool on = p > threshold;
  flags[b] = on;
  bins[b] = {phases && on ? std::atan2(y, x) : 0.0f, p, x, y};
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
                   float threshold, bool phases) {
  alignas(64) double in[64];
  alignas(64) fftw_complex out[33];
  for (int n = 0; n < 64; ++n) in[n] = s[n];
  fftw_execute_dft_r2c(plan64(), in, out);
  for (int32_t b = 0; b < band.count; ++b) {
    const int32_t k = band.first + b;
    const double re = out[k][0], im = out[k][1];
    // (-1)^k times the conjugate: the phase referred to sample 32.
    const float x = float(k & 1 ? -re : re), y = float(k & 1 ? im : -im);
    take_bin(x, y, b, bins, flags, strongest, power, threshold, phases);
  }
}

}  // namespace

void dft64_init_tables() { (void)twiddles(); }

#if defined(__SSE2__)
namespace {
// Sum of the eight int32 lanes of two madd results.
inline uint32_t lanes(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
  return uint32_t(_mm_cvtsi128_si32(v));
}
// Dot product of 32 int16 values with a split table, modulo 2^32.
inline uint32_t dot(const __m128i x[4], const int16_t* hi, const int16_t* lo) {
  __m128i h = _mm_setzero_si128(), l = _mm_setzero_si128();
  for (int q = 0; q < 4; ++q) {
    h = _mm_add_epi32(h, _mm_madd_epi16(x[q], _mm_load_si128(reinterpret_cast<const __m128i*>(hi) + q)));
    l = _mm_add_epi32(l, _mm_madd_epi16(x[q], _mm_load_si128(reinterpret_cast<const __m128i*>(lo) + q)));
  }
  return (lanes(h) << 9) + lanes(l);
}
}  // namespace
#endif

void dft64_bins(const uint8_t* samples, int32_t re[9], int32_t im[9]) {
  const Twiddles& t = twiddles();
  const uint32_t lone = uint32_t(samples[0]) << 18;
#if defined(__SSE2__)
  // Integer products of 16-bit halves: every sum is taken modulo 2^32, and the true results fit.
  alignas(16) int16_t e[32], o[32];
  e[0] = samples[32];
  o[0] = 0;
  for (int m = 1; m < 32; ++m) {
    e[m] = int16_t(samples[32 + m] + samples[32 - m]);
    o[m] = int16_t(samples[32 + m] - samples[32 - m]);
  }
  __m128i ev[4], ov[4];
  for (int q = 0; q < 4; ++q) {
    ev[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(e) + q);
    ov[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(o) + q);
  }
  for (int k = 0; k < 9; ++k) {
    const uint32_t r = dot(ev, t.cos_hi[k], t.cos_lo[k]);
    re[k] = int32_t((k + 12) & 1 ? r - lone : r + lone);
    im[k] = int32_t(dot(ov, t.sin_hi[k], t.sin_lo[k]));
  }
#else
  // Every product and partial sum is an integer below 2^53: the double sums are exact.
  alignas(64) double e[32], o[32];
  e[0] = samples[32];
  o[0] = 0;
  for (int m = 1; m < 32; ++m) {
    e[m] = double(samples[32 + m]) + double(samples[32 - m]);
    o[m] = double(samples[32 + m]) - double(samples[32 - m]);
  }
  for (int k = 0; k < 9; ++k) {
    double r = 0, i = 0;
    for (int m = 0; m < 32; ++m) {
      r += e[m] * t.cos[k][m];
      i += o[m] * t.sin[k][m];
    }
    re[k] = int32_t(uint32_t(int64_t(r)) + ((k + 12) & 1 ? -lone : lone));
    im[k] = int32_t(i);
  }
#endif
}

void fda_spec8_band(const uint8_t* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest, float* power,
                    float threshold, bool phases) {
  int32_t re[9], im[9];
  dft64_bins(s, re, im);
  for (int32_t b = 0; b < band.count; ++b) {
    const int32_t k = band.first + b;
    take_bin(float(re[k - 12]), float(im[k - 12]), b, bins, flags, strongest, power, threshold, phases);
  }
}

void fda_spec8_full(const uint8_t* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest, float* power,
                    float threshold, bool phases) {
  double d[64];
  for (int n = 0; n < 64; ++n) d[n] = s[n];
  real_spectrum(d, band, bins, flags, strongest, power, threshold, phases);
}

void fda_spec16_full(const double* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest, float* power,
                     float threshold, bool phases) {
  real_spectrum(s, band, bins, flags, strongest, power, threshold, phases);
}

namespace {
// Per centre frame from 32 on: 8 bins x 64 (cos, sin) pairs.
struct GfdaTable {
  std::vector<double> weights;
  int32_t count = 0;
};
GfdaTable g_gfda;
constexpr int32_t kGfdaBins = 8, kGfdaFirst = 13;
}  // namespace

int fda_gfda_table(const double* positions, int32_t count) {
  if (!positions || count < 65) return ERR_INVALID_PARAM;
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(positions[i])) return ERR_INVALID_PARAM;
  std::vector<double> t;
  try {
    t.resize(size_t(count - 64) * kGfdaBins * 128);
  } catch (const std::bad_alloc&) {
    return ERR_NO_MEM;
  }
  for (int32_t j = 32; j < count - 32; ++j) {
    const double* p = positions + j - 32;
    const double c = positions[j];
    double w[64];
    w[0] = p[1] - p[0];
    for (int n = 1; n < 63; ++n) w[n] = (p[n + 1] - p[n - 1]) / 2;
    w[63] = p[63] - p[62];
    for (int b = 0; b < kGfdaBins; ++b) {
      const double f = double(b + kGfdaFirst) / 64.0;
      double* e = &t[(size_t(j - 32) * kGfdaBins + size_t(b)) * 128];
      for (int n = 0; n < 64; ++n) {
        e[2 * n] = std::cos(2 * std::numbers::pi * f * (p[n] - c)) * w[n];
        e[2 * n + 1] = std::sin(2 * std::numbers::pi * f * (p[n] - c)) * w[n];
      }
    }
  }
  g_gfda.weights = std::move(t);
  g_gfda.count = count;
  return 0;
}

void fda_gfda_release() {
  g_gfda.weights = std::vector<double>();
  g_gfda.count = 0;
}

void fda_spec8_gfda(const uint8_t* s, int32_t centre, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest,
                    float* power, float threshold, bool phases) {
  const bool covered = centre >= 32 && centre < g_gfda.count - 32;
  // The samples about the first, once for all the band's bins.
  double d[64];
  if (covered)
    for (int n = 0; n < 64; ++n) d[n] = double(s[n]) - double(s[0]);
  for (int32_t b = 0; b < band.count; ++b) {
    const int32_t k = band.first + b - kGfdaFirst;
    if (!covered || k < 0 || k >= kGfdaBins) {
      flags[b] = 0;
      bins[b] = {0, 0, 0, 0};
      continue;
    }
    const double* e = &g_gfda.weights[(size_t(centre - 32) * kGfdaBins + size_t(k)) * 128];
    double x = 0, y = 0;
    for (int n = 0; n < 64; ++n) {
      x += d[n] * e[2 * n];
      y += d[n] * e[2 * n + 1];
    }
    // Scaled as the integer band routine's values, so that one threshold serves both.
    const double scaled = 262144.0;
    take_bin(float(x * scaled), float(y * scaled), b, bins, flags, strongest, power, threshold, phases);
  }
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
  constexpr float kPi = std::numbers::pi_v<float>, kTwoPi = 2 * kPi;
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
