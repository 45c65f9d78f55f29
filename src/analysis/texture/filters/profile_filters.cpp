/*
 * Filters height profiles with a sliding window or by weighting their Fourier spectrum. The window
 * filters share filter_profile, which runs the chosen pass on a plain integer copy of the heights
 * and then stores either the smoothed value or the difference from it. The FFT route removes a
 * parabola, transforms, weights the bins, transforms back and restores the parabola when the
 * lowest frequencies are kept. Its cut-offs arrive by pointer and are checked before they are
 * turned into bins.
 */
#include "analysis/texture/filters/profile_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/fits/profile_fit.h"
#include "analysis/texture/spectra/profile_spectrum.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/profile/profile_range.h"
#include "core/record_alloc.h"
#include "core/result_records.h"

namespace {

bool has_data(int32_t v) { return v < kNoDataMin; }

// Running sums keep each window step O(1) for the mean; exact integer sums give the same mean as
// summing the window afresh. The quotient is taken in double: a sum below 2^53 over a count c lies
// at least 1/c from the next integer unless it is one, far beyond the division's rounding, so the
// truncation is exact.
void average_pass(const int32_t* in, int32_t* out, int n, int k) {
  // The window starting at j is centred on j + h: with k = 5 and n = 20, h is 2, j runs from 0 to
  // 15, and out[2] to out[17] are written. Input and output must be separate arrays, because a
  // value is read again when it leaves the window, after its own position was written.
  const int h = (k - 1) / 2;
  int64_t sum = 0;
  int c = 0;
  for (int i = 0; i < k; ++i)
    if (has_data(in[i])) sum += in[i], ++c;
  for (int j = 0;; ++j) {
    out[j + h] = c ? int32_t(double(sum) / c) : kNoData;
    if (j + k >= n) break;
    // Both updates joined by the comma belong to the if, so c stays the number of values held in
    // sum.
    if (has_data(in[j])) sum -= in[j], --c;
    if (has_data(in[j + k])) sum += in[j + k], ++c;
  }
}

// The window's values with data kept sorted: one insertion and one removal per step.
void median_pass(const int32_t* in, int32_t* out, int n, int k, int32_t* sorted) {
  const int h = (k - 1) / 2;
  int c = 0;
  auto insert = [&](int32_t v) {
    int32_t* at = std::upper_bound(sorted, sorted + c, v);
    std::memmove(at + 1, at, size_t(sorted + c - at) * sizeof(int32_t));
    *at = v;
    ++c;
  };
  auto remove = [&](int32_t v) {
    // Expects v to be in the window; among equal values it does not matter which one goes.
    int32_t* at = std::lower_bound(sorted, sorted + c, v);
    std::memmove(at, at + 1, size_t(sorted + c - at - 1) * sizeof(int32_t));
    --c;
  };
  for (int i = 0; i < k; ++i)
    if (has_data(in[i])) insert(in[i]);
  for (int j = 0;; ++j) {
    // Four values give sorted[2], the third smallest. With fewer than two nothing is written,
    // which works because `out` arrives holding the unfiltered values.
    if (c > 1) out[j + h] = sorted[c / 2];
    if (j + k >= n) break;
    // Removing before inserting keeps c at k or below, which is the room the sorted buffer has.
    if (has_data(in[j])) remove(in[j]);
    if (has_data(in[j + k])) insert(in[j + k]);
  }
}

void two_sigma_pass(const int32_t* in, int32_t* out, int n, int k) {
  const int h = (k - 1) / 2;
  // Exact sums of values and squares (squares of 31-bit values need more than 64 bits in sum).
  int64_t sum = 0;
  __int128 sum_sq = 0;
  int c = 0;
  auto add = [&](int32_t v, int sign) {
    sum += sign * int64_t(v);
    sum_sq += sign * (__int128(v) * v);
    c += sign;
  };
  for (int i = 0; i < k; ++i)
    if (has_data(in[i])) add(in[i], 1);
  for (int j = 0;; ++j) {
    // A window without data includes its own centre, so the output left alone here is already no
    // data.
    if (c > 0) {
      const double mean = double(sum) / c;
      // Rounding can push the variance of nearly equal values just below zero. Without the clamp
      // the root would be NaN, no value would pass the limits and the point would be lost.
      const double sigma = std::sqrt(std::max(double(sum_sq) / c - mean * mean, 0.0));
      // Six values of 10 and one of 80 have mean 20 and sigma about 24.5, so the upper limit is
      // near 69: the 80 is dropped and the result is 10.
      const double lo = mean - 2 * sigma, hi = mean + 2 * sigma;
      int64_t kept = 0;
      int nk = 0;
      for (int i = j; i < j + k; ++i)
        if (has_data(in[i]) && in[i] >= lo && in[i] <= hi) kept += in[i], ++nk;
      out[j + h] = nk ? int32_t(double(kept) / nk) : kNoData;
    }
    if (j + k >= n) break;
    if (has_data(in[j])) add(in[j], -1);
    if (has_data(in[j + k])) add(in[j + k], 1);
  }
}

int filter_profile(slice* s, int k, int mode, int type) {
  if (!s) return ERR_BAD_PARAM;
  const int n = s->count;
  WorkArray<int32_t> v{size_t(n)};
  if (!v.p) return ERR_NO_MEM;
  // The filter works on this copy, so an error return below leaves the slice as it was.
  for (int i = 0; i < n; ++i) v.p[i] = s->items[i].z;
  if (int err = sm_window_filter_core(v.p, n, k, type)) return err;
  for (int i = 0; i < n; ++i) {
    int32_t& z = s->items[i].z;
    // A point without data stays so even if its window produced a value, and the ends cut off by
    // the window become no data as well.
    if (!has_data(z) || !has_data(v.p[i])) {
      z = kNoData;
      continue;
    }
    // The difference needs 64 bits: 2,000,000,000 minus -1,000,000,000 is 3,000,000,000, which
    // int32 cannot hold. The next line turns such results into no data.
    const int64_t r = mode == 1 ? int64_t(z) - v.p[i] : v.p[i];
    z = r > INT32_MIN && r < kNoDataMin ? int32_t(r) : kNoData;
  }
  return 0;
}

}  // namespace

int cmp_int_ascending(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  // Comparing instead of subtracting avoids overflow when the operands are far apart.
  return x < y ? -1 : x > y ? 1 : 0;
}

int sm_window_filter_core(int32_t* values, int n, int k, int type) {
  if (!values || k < 3 || k % 2 == 0) return ERR_BAD_PARAM;
  if (n < 2 * k) return ERR_NOT_ENOUGH_DATA;
  // The median pass needs k more elements behind the copy for its sorted window.
  WorkArray<int32_t> copy{size_t(n) + (type == WINDOW_MEDIAN ? k : 0)};
  if (!copy.p) return ERR_NO_MEM;
  std::copy(values, values + n, copy.p);
  if (type == WINDOW_AVERAGE)
    average_pass(copy.p, values, n, k);
  else if (type == WINDOW_MEDIAN)
    median_pass(copy.p, values, n, k, copy.p + n);
  else if (type == WINDOW_2SIGMA)
    two_sigma_pass(copy.p, values, n, k);
  else
    return ERR_BAD_PARAM;
  const int h = (k - 1) / 2;
  // The passes write only positions h to n - 1 - h, so both ends still hold input values at this
  // point.
  std::fill(values, values + h, kNoData);
  std::fill(values + n - h, values + n, kNoData);
  return 0;
}

int sm_filter_average(slice* s, int k, int mode) { return filter_profile(s, k, mode, WINDOW_AVERAGE); }
int sm_filter_median(slice* s, int k, int mode) { return filter_profile(s, k, mode, WINDOW_MEDIAN); }
int sm_filter_2sigma(slice* s, int k, int mode) { return filter_profile(s, k, mode, WINDOW_2SIGMA); }

int sm_fft_weights(const float* re, const float* im, double* low, double* high, int n, char pass, int width,
                   float* re_out, float* im_out, char* message) {
  if (message) message[0] = '\0';
  if (!re || !im || !low || !high || !re_out || !im_out) return ERR_BAD_PARAM;
  if (int err = mt_fft_check_cutoffs(low, high, n, width, message)) return err;
  // The check above may adjust the cut-offs through the pointers, so bins are derived after it. -1
  // stands for an absent cut-off.
  const int lo = fft_cutoff_present(*low) ? int(fft_cutoff_bin(*low, n)) : -1;
  const int hi = fft_cutoff_present(*high) ? int(fft_cutoff_bin(*high, n)) : -1;
  const int h = n / 2;
  // Bin i and bin n - i are the same frequency of opposite sign and share one weight.
  for (int i = 0; i <= h; ++i) {
    double w = fft_sine_edge(i, lo, hi, width);
    if (!pass) w = 1.0 - w;
    const float t = float(w);
    re_out[i] = t * re[i];
    im_out[i] = t * im[i];
    // Bins 0 and n / 2 have no partner. For n = 8, bins 1, 2 and 3 also set 7, 6 and 5, while 0
    // and 4 are set once.
    if (i > 0 && i < h) {
      re_out[n - i] = t * re[n - i];
      im_out[n - i] = t * im[n - i];
    }
  }
  return 0;
}

int sm_fft_filter_spectrum(const slice* source, int window, const float* re, const float* im, double* low,
                           double* high, int n, char pass, int width, slice* destination, char* message) {
  if (message) message[0] = '\0';
  if (!source || !re || !im || !low || !high || !destination || width % 2 == 0) return ERR_BAD_PARAM;
  if (!fft_cutoff_present(*low) && !fft_cutoff_present(*high)) return ERR_BAD_PARAM;
  if (n < 1 || n > kMaxProfileFft) return ERR_ARRAY_TOO_LARGE_FOR_FFT;
  // A separate buffer for the weighted bins leaves the caller's spectrum as it was.
  WorkArray<float> weighted(2 * size_t(n));
  if (!weighted.p) return ERR_NO_MEM;
  float* wre = weighted.p;
  float* wim = weighted.p + n;
  if (int err = sm_fft_weights(re, im, low, high, n, pass, width, wre, wim, message)) return err;
  // sm_filter_fft passes the same slice as source and destination, and then there is nothing to
  // resize or copy.
  if (destination != source) {
    if (int err = dm_resize_slice(destination, source->count, 1)) return err;
    std::copy(source->items, source->items + source->count, destination->items);
  }
  // The final 1 selects the transform back into the slice; the forward call in sm_filter_fft
  // passes 0.
  return sm_fft_profile(destination, wre, wim, window, n, 1);
}

int sm_filter_fft(slice* s, double* low, double* high, char pass, int window, char* message) {
  if (message) message[0] = '\0';
  if (!s || !low || !high) return ERR_BAD_PARAM;
  if (!fft_cutoff_present(*low) && !fft_cutoff_present(*high)) return ERR_BAD_PARAM;
  int32_t first = 0, last = 0;
  if (int err = sm_slice_valid_range(s, &first, &last)) return err;
  const int32_t span = last - first + 1;
  if (span < 8) return ERR_NOT_ENOUGH_DATA;
  // Finds the smallest power of two that holds the span: 1000 points give 1024, and so do 1024.
  int n = 1;
  while (n < span) n <<= 1;
  if (n > kMaxProfileFft) return ERR_ARRAY_TOO_LARGE_FOR_FFT;
  // sm_fft_weights checks again, but checking here reports bad cut-offs before the parabola is
  // taken out of the profile.
  if (int err = mt_fft_check_cutoffs(low, high, n, kFftTransitionWidth, message)) return err;
  curvInfo fit{};
  sm_fit_poly(2, s, &fit);
  sm_remove_fit(s, &fit);
  WorkArray<float> spectrum(2 * size_t(n));
  if (!spectrum.p) return ERR_NO_MEM;
  float* re = spectrum.p;
  float* im = spectrum.p + n;
  if (int err = sm_fft_profile(s, re, im, window, n, 0)) return err;
  if (int err = sm_fft_filter_spectrum(s, window, re, im, low, high, n, pass, kFftTransitionWidth, s, message))
    return err;
  const bool has_lo = fft_cutoff_present(*low);
  // Zero frequency survives in two cases: a rejected band that starts at a low cut-off, and a kept
  // band without one. Low absent, high 0.1 and pass 1 is a low pass, so the parabola returns; low
  // 0.1 with pass 1 leaves it out.
  if ((has_lo && pass == 0) || (!has_lo && pass != 0)) {
    curvInfo restore = fit;
    // sm_remove_fit subtracts, so negated coefficients add the parabola back.
    restore.offset = -fit.offset;
    restore.x_coef = -fit.x_coef;
    restore.x2_coef = -fit.x2_coef;
    sm_remove_fit(s, &restore);
  }
  return 0;
}
