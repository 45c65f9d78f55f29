/*
 * Computes the image of a point formed through a pupil, using a fixed-point Fourier transform, and
 * how its energy grows with radius. The pupil's heights are resampled into a corner of the result
 * matrix, loaded as complex values, transformed and replaced by their power, all in the same
 * storage. The power is then centred, summed in rings about its peak and normalised. The caller's
 * info is replaced only once every step has succeeded, while the result matrix is overwritten
 * along the way. A separate function writes a scaled map as comma-separated text.
 */
#include "analysis/texture/spectra/point_spread_function.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/kernels/fixed_fft.h"
#include "analysis/kernels/resampling.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/fs/replacing_file.h"
#include "core/window.h"

namespace {

}  // namespace

int32_t u_count_valid_rows(const int32_t* const* rows, int n_rows, int n_cols) {
  int32_t n = 0;
  for (int r = 0; r < n_rows; ++r)
    for (int c = 0; c < n_cols; ++c) n += rows[r][c] < kNoDataMin;
  return n;
}

// Fits the longer side to g and scales the other with rounding: 200 rows by 100 columns with g =
// 32 give 32 rows by (3200 + 100) / 200 = 16 columns. The rest of the g x g square isn't passed
// on, so the caller must fill it beforehand.
void u_resample_grid(int h, int w, int g, const int32_t* const* src, int32_t* const* dst) {
  int rows = g, cols = g;
  if (w < h) cols = (w * g + h / 2) / h;
  if (w > h) rows = (h * g + w / 2) / w;
  u_resample_2d(h, w, rows, cols, src, dst);
}

void ps_cumulate(const int32_t* bins, float* energy, psfInfo* info, int count) {
  const int n = kEnergyBins - 1;
  std::vector<double> sums(n, 0.0);
  double running = 0;
  int last = 0;
  for (int k = 0; k < n; ++k) {
    if (!bins[k]) continue;
    // Bins are accumulated modulo 2^32 in signed storage, so they are read back as unsigned.
    running += uint32_t(bins[k]);
    sums[k] = running;
    last = k;
  }
  // Linear steps over the empty bins, from entry 0 (which starts at 0) to the first filled bin and
  // between filled bins.
  int prev = 0;
  for (int k = 1; k <= last; ++k) {
    if (!bins[k]) continue;
    // If the first filled bin is 16 and holds 32, entry 4 becomes 32 * 4 / 16 = 8.
    for (int j = prev + 1; j < k; ++j) sums[j] = sums[prev] + (sums[k] - sums[prev]) * (j - prev) / (k - prev);
    prev = k;
  }
  info->total_energy = sums[last];
  // Past the last filled bin the curve stays flat at the total.
  for (int k = 0; k < count && k < kEnergyEntries; ++k) energy[k] = float(k <= last && k < n ? sums[k] : sums[last]);
}

namespace {

// The bin of every offset (dx, dy) of a side-m window about its centre, dx, dy = -m/2 .. m/2 - 1,
// row by row: 16 per pixel of radius, rounded, from 16 on. Kept per thread for the last side.
const int16_t* energy_bins(int m) {
  // The returned pointer holds until the same thread asks for another side.
  thread_local std::vector<int16_t> bins;
  thread_local int side = -1;
  if (side != m) {
    const int c = m / 2;
    bins.resize(size_t(m) * m);
    // Offset (3, 4) has radius 5 and lands in bin 80 + 16 = 96. The loops cover the whole table
    // only for an even m.
    for (int dy = -c; dy < c; ++dy)
      for (int dx = -c; dx < c; ++dx)
        bins[size_t(dy + c) * m + (dx + c)] = int16_t(int(16.0 * std::sqrt(double(dx) * dx + double(dy) * dy) + 0.5) + 16);
    side = m;
  }
  return bins.data();
}

}  // namespace

int ps_energy(const datamat* psf, float* energy, psfInfo* info, int m, int16_t* count) {
  const int32_t* v = psf->matrix;
  uint32_t top = 0;
  int peak_row = 0, peak_col = 0;
  for (int r = 0; r < m; ++r)
    for (int j = 0; j < m; ++j) {
      const uint32_t x = uint32_t(v[size_t(r) * m + j]);
      // Among equal maxima the last in scan order is taken as the peak.
      if (x >= top) top = x, peak_row = r, peak_col = j;
    }
  WorkArray<int32_t> bins(kEnergyBins);
  if (!bins.p) return ERR_NO_MEM;
  std::fill(bins.p, bins.p + kEnergyBins, 0);
  // The map read circularly about its peak: offset (dx, dy) is the value at (peak_row + dy,
  // peak_col + dx) modulo m, each value once; a row's columns wrap once, at m - first.
  const int c = m / 2;
  const int16_t* bin_of = energy_bins(m);
  // The column read for dx = -c. With m = 64 and the peak in column 10 it is 42, so 22 columns are
  // read before wrapping to column 0, and the peak falls at dx = 0. Adding m handles the negative
  // remainder.
  const int first = ((peak_col - c) % m + m) % m;
  for (int dy = -c; dy < c; ++dy) {
    const int32_t* row = v + size_t(((peak_row + dy) % m + m) % m) * m;
    const int16_t* b = bin_of + size_t(dy + c) * m;
    // Dropping seven bits lets 128 full-scale values share a bin before its 32-bit sum wraps.
    for (int k = 0; k < m - first; ++k) bins.p[b[k]] = int32_t(uint32_t(bins.p[b[k]]) + (uint32_t(row[first + k]) >> 7));
    for (int k = m - first; k < m; ++k)
      bins.p[b[k]] = int32_t(uint32_t(bins.p[b[k]]) + (uint32_t(row[first + k - m]) >> 7));
  }
  *count = int16_t(int(c * 16 * std::sqrt(2.0)) + 17);
  ps_cumulate(bins.p, energy, info, *count);
  return 0;
}

int ps_psf(const datamat* src, const windowInfo* pupil, datamat* psf, psfInfo* info, double wavelength,
           double phase_scale, double numeric_aperture, bool high_res, int phase_res) {
  if (!src || !pupil || !psf || !info || !psf->matrix) return ERR_BAD_PARAM;
  wavelength *= 1000000.0;
  const int m = psf->window.height;
  // High resolution transforms at length 1024 but keeps only a 64 x 64 result, which is why the
  // extent is scaled by 64 / 1024 later.
  const int n = high_res ? 1024 : m;
  const int g = high_res ? 64 : 32;
  const int last_row = g - 1;
  const double factor = high_res ? 64.0 / 1024 : 1.0;
  if (!high_res && n != 64 && n != 128 && n != 256) return ERR_BAD_PARAM;
  if ((high_res && m != 64) || psf->window.width != m || !wn_inside(pupil, &src->window)) return ERR_BAD_PARAM;
  DataOwner imag;
  imag.m.window = windowInfo{0, 0, int16_t(m), int16_t(m)};
  if (int err = dm_alloc_data(&imag.m)) return err;
  std::fill(psf->matrix, psf->matrix + size_t(m) * m, 0);
  std::fill(imag.m.matrix, imag.m.matrix + size_t(m) * m, 0);
  WorkArray<const int32_t*> src_rows(pupil->height);
  WorkArray<int32_t*> tables(2 * size_t(m));
  if (!src_rows.p || !tables.p) return ERR_NO_MEM;
  // Both windows share one coordinate system, so the source origin is subtracted: a pupil at x =
  // 15 in a source starting at x = 10 begins at column 5.
  for (int r = 0; r < pupil->height; ++r)
    src_rows.p[r] = src->matrix + size_t(pupil->y - src->window.y + r) * src->window.width + (pupil->x - src->window.x);
  int32_t** prow = tables.p;
  int32_t** irow = tables.p + m;
  for (int r = 0; r < m; ++r) prow[r] = psf->matrix + size_t(r) * m, irow[r] = imag.m.matrix + size_t(r) * m;

  fxfft_bitrev_table(n);
  fxfft_twiddles(0, n);
  // Resampling leaves part of the square untouched for a pupil that isn't square, and zeros there
  // would count as valid heights.
  for (int r = 0; r < g; ++r) std::fill(prow[r], prow[r] + g, kNoData);
  u_resample_grid(pupil->height, pupil->width, g, src_rows.p, prow);
  // Counted while the rows still hold heights, since the loading step takes the same rows.
  const int32_t points = u_count_valid_rows(prow, g, g);
  if (points == 0) return ERR_NOT_ENOUGH_DATA;
  if (int err = fxfft_load_rows(prow, irow, phase_scale, g, phase_res)) return err;
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  fxfft_transform_2d(psf, &imag.m, n, 0, 0, last_row, m, high_res);
  const uint32_t peak = fxfft_power(psf, &imag.m);
  const int s = fxfft_shift_total;
  // If all points were in phase, the power would be points squared times the fixed-point scale,
  // 2^(30 - 2s), so the ratio is 1 for a perfect pupil. The shift count s must be read after the
  // transform.
  const double strehl = double(peak) / (double(points) * points) / std::ldexp(1.0, 30 - 2 * s);
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  fxfft_swap_quadrants(psf, nullptr);  // the imaginary parts are spent
  float energy[kEnergyEntries] = {};
  int16_t count = 0;
  psfInfo result = *info;
  if (int err = ps_energy(psf, energy, &result, m, &count)) return err;
  // The small high-resolution window misses part of the energy, so its last sum can't serve as the
  // total. The total over the full transform is 2^20 * points * 2^(30 - 2s), and the seven dropped
  // bits make that 2^(43 - 2s) * points. Otherwise the curve is scaled to end at 1.
  const double norm = high_res ? std::ldexp(1.0, 43 - 2 * s) * points : energy[count - 1];
  if (norm > 0)
    for (int k = 0; k < count; ++k) energy[k] = float(energy[k] / norm);
  double extent = 0;
  // An aperture of 0 gives the extent in grid units. For 0.6 micrometres and aperture 0.5, g = 32
  // gives 19.2 micrometres; values that are negative or tiny leave it 0.
  if (numeric_aperture == 0)
    extent = g / 2.0;
  else if (numeric_aperture > 1e-10)
    extent = wavelength * g / (2 * numeric_aperture);
  result.fft_size = int16_t(n);
  result.energy_count = count;
  result.numeric_aperture = numeric_aperture;
  result.extent = extent * factor;
  result.strehl = strehl;
  std::copy(energy, energy + kEnergyEntries, result.energy);
  *info = result;
  return 0;
}

int ps_save_psf(const char* path, const datamat* m, double factor) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  ReplacingFile out;
  if (out.open(path)) return ERR_CANT_OPEN_FILE;
  const int w = m->window.width, h = m->window.height;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      std::fprintf(out.file(), c + 1 < w ? "%0.5f," : "%0.5f\n", m->matrix[size_t(r) * w + c] * factor);
  // A failed commit is reported with the same code as a failed open.
  return out.commit() ? ERR_CANT_OPEN_FILE : 0;
}
