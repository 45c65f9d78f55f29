#include "analysis/texture/spectra/fft2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "analysis/kernels/int_arrays.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/numeric/fft.h"
#include "core/numeric/numeric_util.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"

namespace {

// A float map owned for one call.
int rect_weights(float* w, int width, int height, int kind) {
  if (kind == FFT_WIN_UNIFORM) {
    std::fill(w, w + size_t(width) * height, 1.0f);
    return 0;
  }
  // The square root of each one-dimensional window: the weight is the geometric mean of the two
  // windows, so a separable spectrum keeps the one-dimensional window's power.
  auto line = [kind](int n, double* out) {
    for (int i = 0; i < n; ++i) {
      const double c = std::cos(2.0 * std::numbers::pi * i / (n - 1));
      out[i] = kind == FFT_WIN_HANNING ? std::sqrt(0.5 * (1.0 - c)) : std::sqrt(0.54 - 0.46 * c);
    }
  };
  auto* a = static_cast<double*>(dm_alloc((size_t(width) + height) * sizeof(double)));
  if (!a) return ERR_NO_MEM;
  double* b = a + width;
  line(width, a);
  line(height, b);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) w[size_t(j) * width + i] = float(a[i] * b[j]);
  dm_free(a);
  return 0;
}

void circle_weights(float* w, int width, int height, int kind) {
  const int cx = (width - 1) / 2, cy = (height - 1) / 2;
  const int r = (std::min(width, height) - 1) / 2;
  const int r2 = r * r;
  for (int j = 0; j < height; ++j) {
    const int dy = j - cy;
    for (int i = 0; i < width; ++i) {
      const int dx = i - cx;
      const int q = dx * dx + dy * dy;
      if (q > r2) continue;  // the matrix arrives zero-filled
      const double c = std::cos(std::numbers::pi * std::sqrt(double(q)) / r);
      double v = 1.0;
      if (kind == FFT_WIN_HANNING) v = 0.5 * (1.0 + c);
      if (kind == FFT_WIN_HAMMING) v = 0.54 + 0.46 * c;
      w[size_t(j) * width + i] = float(v);
    }
  }
}

// The copies between the map and the transform's planes take each point on its own: from 2^18
// points they run in bands of rows on the shared workers, with the same values.
template <typename F>
void in_row_bands(int rows, int cols, F& body) {
  if (u_parallel_threads() > 1 && int64_t(rows) * cols >= (int64_t(1) << 18)) u_parallel_bands(rows, 16, body);
  else body(0, rows);
}

}  // namespace

void mt_fft_size(int a, int b, int* n) { *n = int(u_ceil_pow2(std::max(a, b))); }

int mt_fft_size_of(const datamat* m, int* n) {
  if (!m || !n) return ERR_BAD_PARAM;
  mt_fft_size(m->window.height, m->window.width, n);
  return 0;
}

int mt_fft_window_weights(floatmat* weights, const windowInfo* extent, int shape, int kind) {
  if (shape > 2 || kind > 7) return ERR_BAD_PARAM;
  if (extent->width <= 2 || extent->height <= 2) return ERR_WINDOW_TOO_SMALL;
  if (shape == 2) return ERR_NOT_IMPLEMENTED;
  if (kind != FFT_WIN_UNIFORM && kind != FFT_WIN_HANNING && kind != FFT_WIN_HAMMING) return 0;
  const int w = weights->window.width, h = weights->window.height;
  if (shape == FFT_SHAPE_RECTANGLE) return rect_weights(weights->matrix, w, h, kind);
  circle_weights(weights->matrix, w, h, kind);
  return 0;
}

int mt_fft2d(datamat* m, floatmat* re, floatmat* im, int kind, int shape, int size, uint8_t direction) {
  const int W = m->window.width, H = m->window.height;
  int n = size;
  if (n < 1) mt_fft_size(W, H, &n);
  if (n > kMaxFft2dSize) return ERR_MATRIX_TOO_LARGE_FOR_FFT;
  const int rows = std::min(H, n), cols = std::min(W, n);
  if (direction == FFT_FORWARD) {
    re->window = im->window = windowInfo{0, 0, int16_t(n), int16_t(n)};
    // Neither plane is cleared first: the copy below writes every value of the real one (the
    // padding beyond the map as zeros, in bands on the workers) and the transform every value of
    // both, where a cleared allocation is one thread's pass over both planes.
    if (int err = dm_alloc_float(re)) return err;
    if (int err = dm_alloc_float(im)) return err;
    FloatOwner weights;
    if (kind != 0) {
      weights.m.window = m->window;
      if (int err = dm_alloc_float_zero(&weights.m)) return err;
      if (int err = mt_fft_window_weights(&weights.m, &m->window, shape, kind)) return err;
    }
    auto copy_in = [&](int32_t first, int32_t end) {
      for (int y = first; y < std::min(end, rows); ++y) {
        const int32_t* src = m->matrix + size_t(y) * W;
        float* dst = re->matrix + size_t(y) * n;
        if (kind != 0) {
          const float* wt = weights.m.matrix + size_t(y) * W;
          for (int x = 0; x < cols; ++x) dst[x] = src[x] < kNoDataMin ? float(src[x]) * wt[x] : 0.0f;
        } else {
          for (int x = 0; x < cols; ++x) dst[x] = src[x] < kNoDataMin ? float(src[x]) : 0.0f;
        }
        std::fill(dst + cols, dst + n, 0.0f);
      }
      for (int y = std::max(first, rows); y < end; ++y)
        std::fill(re->matrix + size_t(y) * n, re->matrix + size_t(y + 1) * n, 0.0f);
    };
    in_row_bands(n, n, copy_in);
  }
  // The map is real, and the write-back needs only the real part of the inverse: both take the
  // half-spectrum transforms, at about half the cost of the complex ones.
  if (direction == FFT_FORWARD) {
    if (int err = u_fft_real_forward_2d(re->matrix, re, im, n, n)) return err;
    return 0;
  }
  if (direction != FFT_INVERSE_WRITE) return u_fft(re, im, n, 2, 1);
  if (int err = u_fft_real_inverse_2d(re, im, re->matrix, n, n)) return err;
  auto write_back = [&](int32_t first, int32_t end) {
    for (int y = first; y < end; ++y) {
      int32_t* row = m->matrix + size_t(y) * W;
      if (y >= n) {
        std::fill(row, row + W, kNoData);
        continue;
      }
      const float* src = re->matrix + size_t(y) * n;
      for (int x = 0; x < cols; ++x) {
        if (row[x] >= kNoDataMin) continue;
        const double v = src[x];
        row[x] = v > -2147483648.0 && v < 2147483648.0 ? int32_t(v) : kNoData;
      }
      for (int x = cols; x < W; ++x) row[x] = kNoData;
    }
  };
  in_row_bands(H, W, write_back);
  return 0;
}

int mt_fft2d_forward(datamat* m, int kind, int shape, floatmat* re, floatmat* im) {
  if (!m || !re || !im) return ERR_BAD_PARAM;
  return mt_fft2d(m, re, im, kind, shape, 0, FFT_FORWARD);
}

void mt_swap_quadrants(datamat* m) { u_swap_quadrants(m->matrix, m->window.width, m->window.height); }
void mt_swap_quadrants(floatmat* m) { u_swap_quadrants(m->matrix, m->window.width, m->window.height); }
