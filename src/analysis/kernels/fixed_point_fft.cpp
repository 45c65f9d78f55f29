/*
 * Integer spectra in three steps: fxfft_prescale fits the data to the range, fxfft_apply_window
 * tapers one array, and fxfft_transform runs a float FFT and rounds back to int32 with a shift
 * count. All three work in place, and the caller must carry the shifts to recover the true scale.
 */
#include "analysis/kernels/fixed_point_fft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/numeric/fft.h"
#include "core/hooks.h"

void fxfft_prescale(int32_t* re, int32_t* im, int32_t count) {
  int64_t top = 0;
  // The 64-bit llabs keeps the magnitude of INT32_MIN representable.
  for (int32_t i = 0; i < count; ++i) top = std::max<int64_t>(top, std::max(std::llabs(re[i]), std::llabs(im[i])));
  if (top == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    // With top = 46200 a value of 1001 becomes 500 (500.5 cut toward zero).
    re[i] = int32_t(int64_t(re[i]) * kFxfftLimit / top);
    im[i] = int32_t(int64_t(im[i]) * kFxfftLimit / top);
  }
}

void fxfft_apply_window(int32_t* values, int32_t count, int type) {
  // Two points are the least that keep count - 1 from dividing by zero.
  if (type != 3 || count < 2) return;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t w = int64_t((1.0 - std::cos(2.0 * M_PI * i / (count - 1))) * 16384.0 + 0.5);
    values[i] = int32_t((w * values[i] + 16384) >> 15);
  }
}

int fxfft_transform(int32_t* re, int32_t* im, int32_t count, int32_t* shifts) {
  if (count < 2 || count > 16384 || (count & (count - 1))) return ERR_BAD_PARAM;
  // One block holds both halves, so freeing fr also releases fi.
  auto* fr = static_cast<float*>(dm_alloc(sizeof(float) * size_t(count) * 2));
  if (!fr) return ERR_NO_MEM;
  float* fi = fr + count;
  for (int32_t i = 0; i < count; ++i) fr[i] = float(re[i]), fi[i] = float(im[i]);
  // The library's forward sign is the opposite one: transforming the conjugate and conjugating the
  // result gives exp(-2 pi i j k / n).
  for (int32_t i = 0; i < count; ++i) fi[i] = -fi[i];
  const int err = u_fft(fr, fi, count, 1, 0);
  if (err) {
    dm_free(fr);
    return err;
  }
  double top = 0;
  for (int32_t i = 0; i < count; ++i) top = std::max(top, std::max(std::fabs(double(fr[i])), std::fabs(double(fi[i]))));
  // A peak of 100000 is halved to 50000 and 25000, giving s = 2 and a scale of 0.25.
  int32_t s = 0;
  while (top > 2.0 * kFxfftLimit) top /= 2, ++s;
  const double scale = std::ldexp(1.0, -s);
  for (int32_t i = 0; i < count; ++i) {
    re[i] = int32_t(std::lround(double(fr[i]) * scale));
    im[i] = int32_t(std::lround(-double(fi[i]) * scale));
  }
  dm_free(fr);
  if (shifts) *shifts = s;
  return 0;
}
