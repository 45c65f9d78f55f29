/*
 * Computes the map with two Fourier transforms: the first turns the padded pupil into the
 * point-spread function, the second turns that into the transfer function. The caller's map is the
 * real part throughout, beside a private imaginary map, so it holds intermediate data until the
 * end. The profiles are then read from the centred map into mtfInfo, which is all that
 * mt_mtf_at_ref needs afterwards.
 */
#include "analysis/wavelength_tuning/mtf_map.h"

#include <algorithm>
#include <cmath>

#include "analysis/kernels/fixed_fft.h"
#include "analysis/kernels/map_curve_ops.h"
#include "analysis/kernels/resampling.h"
#include "analysis/kernels/work_records.h"
#include "analysis/texture/spectra/point_spread_function.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/window.h"

namespace {
// The pupil fills half the side so that its autocorrelation, 63 points wide, fits in 64 without
// wrapping round.
constexpr int kSide = 64, kPupil = 32, kCentre = 32;
}  // namespace

int mtf_compute_map(const datamat* src, const windowInfo* region, datamat* out, int phase_res, double scale,
                    mtfInfo* info) {
  if (!src || !src->matrix || !region || !out || !out->matrix || !info) return ERR_BAD_PARAM;
  if (out->window.width != kSide || out->window.height != kSide || !wn_inside(region, &src->window))
    return ERR_BAD_PARAM;
  DataOwner imag;
  imag.m.window = windowInfo{0, 0, kSide, kSide};
  if (int err = dm_alloc_data(&imag.m)) return err;
  WorkArray<const int32_t*> src_rows(size_t(region->height));
  WorkArray<int32_t*> tables(2 * size_t(kSide));
  if (!src_rows.p || !tables.p) return ERR_NO_MEM;
  // Region and map windows share one coordinate system: a region starting at y 10 in a map
  // starting at y 4 begins at row 6.
  for (int r = 0; r < region->height; ++r)
    src_rows.p[r] =
        src->matrix + size_t(region->y - src->window.y + r) * src->window.width + (region->x - src->window.x);
  int32_t** re = tables.p;
  int32_t** im = tables.p + kSide;
  for (int r = 0; r < kSide; ++r) re[r] = out->matrix + size_t(r) * kSide, im[r] = imag.m.matrix + size_t(r) * kSide;
  std::fill(out->matrix, out->matrix + kSide * kSide, 0);
  std::fill(imag.m.matrix, imag.m.matrix + kSide * kSide, 0);

  fxfft_bitrev_table(kSide);
  fxfft_twiddles(0, kSide);
  // Only the pupil's corner is marked invalid before resampling; the padding around it must stay
  // 0.
  for (int r = 0; r < kPupil; ++r) std::fill(re[r], re[r] + kPupil, kNoData);
  u_resample_grid(region->height, region->width, kPupil, src_rows.p, re);
  if (int err = fxfft_load_rows(re, im, scale, kPupil, phase_res)) return err;
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  // The pupil: only its 32 rows hold data.
  fxfft_transform_2d(out, &imag.m, kSide, 0, 0, kPupil - 1, kSide, false);
  fxfft_power(out, &imag.m);
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  // The PSF is real: its transform takes the real-data path (half the work, the same results
  // within the stages' rounding).
  std::fill(imag.m.matrix, imag.m.matrix + kSide * kSide, 0);
  // All 64 rows take part now, as the point-spread function is not confined to the pupil's rows.
  fxfft_transform_2d_real(out, &imag.m, kSide, 0, 0, kSide - 1);
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  fxfft_power(out, &imag.m);
  // Moves zero frequency from the corner to row 32, column 32, where mtf_extract_profiles looks
  // for it.
  fxfft_swap_quadrants(out, nullptr);  // the imaginary parts are spent
  mt_sqrt(out);
  // After the swap, row 0 and column 0 hold frequency -32, which has no positive partner in the
  // map; clearing them makes all four traces end in 0.
  for (int r = 0; r < kSide; ++r) re[r][0] = 0;
  std::fill(re[0], re[0] + kSide, 0);
  mtf_extract_profiles(re, info);
  return 0;
}

void mtf_extract_profiles(const int32_t* const* rows, mtfInfo* info) {
  const int32_t dc = rows[kCentre][kCentre];
  info->zero_frequency = dc;
  // Row and column steps of the four traces; each ends on the map's edge, taken as 0.
  static constexpr int kStep[4][2] = {{0, 1}, {-1, 1}, {-1, 0}, {1, 1}};
  for (int p = 0; p < 4; ++p) {
    int32_t trace[kCentre + 1], resampled[kMtfProfileLength];
    for (int k = 0; k <= kCentre; ++k) {
      const int r = kCentre + kStep[p][0] * k, c = kCentre + kStep[p][1] * k;
      trace[k] = r >= 0 && r < kSide && c >= 0 && c < kSide ? rows[r][c] : 0;
    }
    const bool axis = p % 2 == 0;
    // The 33 trace points span the cutoff on an axis, so 21 samples lie 1/20 = 0.05 apart. A
    // diagonal is 1.414 times as long, and 30 samples lie 1.414/29 = 0.04877 apart.
    const int m = axis ? 21 : kMtfProfileLength;
    u_resample_linear(trace, resampled, kCentre + 1, m);
    // The i < m test also keeps the unfilled tail of resampled from being read on the axes.
    for (int i = 0; i < kMtfProfileLength; ++i)
      info->profile[p][i] = i < m && dc != 0 ? resampled[i] / double(dc) : 0.0;
  }
}

int mt_mtf_at_ref(const mtfInfo* info, double frequency, double* at0, double* at45, double* at90,
                             double* at_minus45, double* mean) {
  const double x = frequency / 0.05;
  // Written as a negated range test so that a NaN frequency is rejected too.
  if (!(x >= 0.0 && x < kMtfProfileLength)) return ERR_PARAM_OUT_OF_RANGE;
  const int i0 = int(std::floor(x));
  // Past the last sample (29 < x < 30) the last sample stands for the next.
  const int i1 = std::min(int(std::ceil(x)), kMtfProfileLength - 1);
  // A frequency of 0.12 gives x = 2.4, so each value lies 0.4 of the way from sample 2 to sample
  // 3. On a whole x both indices agree and t is 0.
  const double t = x - i0;
  double v[4];
  for (int p = 0; p < 4; ++p) v[p] = info->profile[p][i0] + t * (info->profile[p][i1] - info->profile[p][i0]);
  *at0 = v[0], *at45 = v[1], *at90 = v[2], *at_minus45 = v[3];
  *mean = (v[0] + v[1] + v[2] + v[3]) / 4;
  return 0;
}
