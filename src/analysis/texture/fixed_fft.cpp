/*
 * Transforms integer data of power-of-two length in place by decimation in frequency. The calling
 * thread first fills its twiddle columns and its bit-reversal table, both for the same n that it
 * then transforms; fxfft_transform reads them without checking that they match. The butterflies
 * leave the result in bit-reversed order, which a last pass of swaps puts right.
 */
#include "analysis/texture/fixed_fft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "analysis/kernels/least_squares.h"

int32_t fxfft_sin_table[kFxMaxLength + 1];
int32_t fxfft_cos_table[kFxMaxLength + 1];
bool fxfft_tables_ready = false;
thread_local int32_t fxfft_window_values[kFxMaxLength];
thread_local int32_t fxfft_tw_cos[kFxMaxLength + 1];
thread_local int32_t fxfft_tw_sin[kFxMaxLength + 1];
thread_local int32_t fxfft_tw_sum[kFxMaxLength + 1];
thread_local int32_t fxfft_tw_diff[kFxMaxLength + 1];
thread_local int16_t fxfft_bitrev_index[kFxMaxLength];
thread_local int32_t fxfft_shift_total = 0;

namespace {
std::once_flag g_tables_once;
}

void fxfft_init_tables() {
  std::call_once(g_tables_once, [] {
    for (int i = 0; i <= kFxMaxLength; ++i) {
      const double a = 2.0 * M_PI * i / kFxMaxLength;
      fxfft_sin_table[i] = int32_t(std::sin(a) * kFxOne);
      fxfft_cos_table[i] = int32_t(std::cos(a) * kFxOne);
    }
    fxfft_tables_ready = true;
  });
}

void fxfft_twiddles(int direction, int n) {
  if (!fxfft_tables_ready) fxfft_init_tables();
  const int stride = kFxMaxLength / n;
  // Length n takes every (2048 / n)-th table entry, so n = 512 steps by 4. The columns c + s and c
  // - s let a butterfly manage with three products instead of four.
  for (int k = 0; k * stride <= kFxMaxLength; ++k) {
    const int32_t c = fxfft_cos_table[k * stride];
    const int32_t s = direction == 1 ? fxfft_sin_table[k * stride] : -fxfft_sin_table[k * stride];
    fxfft_tw_cos[k] = c;
    fxfft_tw_sin[k] = s;
    fxfft_tw_sum[k] = c + s;
    fxfft_tw_diff[k] = c - s;
  }
}

void fxfft_bitrev_table(int n) {
  const int bits = std::max(log2_pow2(n), 0);
  for (int i = 0; i < n; ++i) {
    int r = 0;
    // Bit b of i moves to place bits - 1 - b: with n = 8, 3 (011) becomes 6 (110).
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    fxfft_bitrev_index[i] = int16_t(r);
  }
}

namespace {

// Halves every value once when one of them lies outside +-23100; true when it did.
bool guard_stage(int32_t* re, int32_t* im, int n) {
  bool over = false;
  for (int i = 0; i < n && !over; ++i)
    over = re[i] > kFxLimit || re[i] < -kFxLimit || im[i] > kFxLimit || im[i] < -kFxLimit;
  if (!over) return false;
  // The shift rounds toward minus infinity: -3 becomes -2, and -1 stays -1.
  for (int i = 0; i < n; ++i) {
    re[i] >>= 1;
    im[i] >>= 1;
  }
  return true;
}

}  // namespace

void fxfft_transform(int32_t* re, int32_t* im, int n, int free_stages, int16_t* counters, int slot) {
  const int stages = std::max(log2_pow2(n), 0);
  int span = n, stride = 1;
  for (int s = 1; s <= stages; ++s) {
    // The guard runs before counters is tested, so data are halved even when counters is null; the
    // halving then goes unrecorded.
    if (s > free_stages && guard_stage(re, im, n) && counters) ++counters[slot];
    const int half = span / 2;
    for (int j = 0; j < half; ++j) {
      const int t = j * stride;
      const int64_t sn = fxfft_tw_sin[t], sum = fxfft_tw_sum[t], diff = fxfft_tw_diff[t];
      for (int i = j; i < n; i += span) {
        const int p = i + half;
        const int32_t a = re[i], b = re[p], c = im[i], d = im[p];
        re[i] = a + b;
        im[i] = c + d;
        // The products need 64 bits: with inputs at 23100, dr - di can reach 92400, which times
        // 32768 is about 3.0e9.
        const int64_t dr = int64_t(a) - b, di = int64_t(c) - d;
        // (dr + i di)(C - i S) with one shared product; 2^14 rounds the Q15 products.
        const int64_t u = -sn * (dr - di) + 16384;
        re[p] = int32_t((dr * sum + u) >> 15);
        im[p] = int32_t((di * diff + u) >> 15);
      }
    }
    span = half;
    stride *= 2;
  }
  for (int i = 1; i < n; ++i) {
    const int r = fxfft_bitrev_index[i];
    // Swapping only for i < r exchanges each pair once; a second swap would undo the first.
    if (i < r) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
}

void fxfft_prescale(int32_t* re, int32_t* im, int n) {
  int64_t hi = 0, lo = 0;
  for (int i = 0; i < n; ++i) {
    hi = std::max<int64_t>({hi, re[i], im[i]});
    lo = std::min<int64_t>({lo, re[i], im[i]});
  }
  // Small data are scaled up too: a peak of 231 gives x = 0.01, so values grow a hundredfold. The
  // factor is not passed back.
  const int64_t peak = std::max(hi, -lo);
  const double x = double(peak) / kFxLimit;
  if (x == 0) return;
  for (int i = 0; i < n; ++i) {
    re[i] = int32_t(re[i] / x);
    im[i] = int32_t(im[i] / x);
  }
}
