#include "phase/single_frame_phase.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "analysis/kernels/fixed_fft.h"
#include "analysis/kernels/resampling.h"
#include "analysis/matrix_rotate90.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/window.h"

namespace {

constexpr uint16_t kInvalid = 0xFFFF;
constexpr int32_t kMaxWidth = 1024;
constexpr int32_t kSpectrum = 1024;

// The row with the largest sum of steps between neighbouring valid samples; the first on ties.
int32_t best_row(const uint16_t* f, int32_t W, int32_t H) {
  int32_t best = 0;
  int64_t best_sum = -1;
  for (int32_t y = 0; y < H; ++y) {
    const uint16_t* r = f + int64_t(y) * W;
    int64_t s = 0;
    for (int32_t x = 0; x + 1 < W; ++x)
      if (r[x] != kInvalid && r[x + 1] != kInvalid) s += std::abs(int32_t(r[x + 1]) - int32_t(r[x]));
    if (s > best_sum) best_sum = s, best = y;
  }
  return best;
}

// Pixels per fringe from the spectrum of one row resampled to 1024 points.
int fringe_period(const uint16_t* row, int32_t W, double* period) {
  std::vector<int32_t> in(static_cast<size_t>(W)), re(kSpectrum), im(kSpectrum, 0);
  for (int32_t x = 0; x < W; ++x) in[size_t(x)] = row[x];
  u_resample_linear(in.data(), re.data(), W, kSpectrum);
  fxfft_apply_window(re.data(), kSpectrum, 3);
  fxfft_prescale(re.data(), im.data(), kSpectrum);
  fxfft_bitrev_table(kSpectrum);
  fxfft_twiddles(1, kSpectrum);
  fxfft_transform(re.data(), im.data(), kSpectrum, 1, nullptr, 0);
  std::vector<int64_t> mag(kSpectrum);
  for (int32_t k = 0; k < kSpectrum; ++k)
    mag[size_t(k)] = int64_t(std::sqrt(double(re[size_t(k)]) * re[size_t(k)] + double(im[size_t(k)]) * im[size_t(k)]) + 0.5);
  mag[0] = mag[1] = mag[kSpectrum - 1] = 0;
  int32_t p = 0;
  int64_t best = 0;
  for (int32_t k = 4; k <= 507; ++k) {
    const int64_t s = mag[size_t(k - 1)] + mag[size_t(k)] + mag[size_t(k + 1)];
    if (s > best) best = s, p = k;
  }
  if (p < 5) return ERR_CV_TOO_FEW_FRINGES;
  double L = double(mag[size_t(p - 1)]), C = double(mag[size_t(p)]), Q = double(mag[size_t(p + 1)]);
  double centre = p;
  if (Q > C && Q > L) {
    centre = p + 1;
    L = C, C = Q, Q = double(mag[size_t(p + 2)]);
  } else if (L > C && L > Q) {
    centre = p - 1;
    Q = C, C = L, L = double(mag[size_t(p - 2)]);
  }
  // A flat top (no curvature) leaves the peak on its bin.
  const double curve = L - 2 * C + Q;
  const double peak = curve != 0 ? centre + (L - Q) / (2 * curve) : centre;
  *period = double(W) / peak;
  return *period < 4.0 ? ERR_CV_FRINGES_TOO_CLOSE : 0;
}

// f[x] = sum over m = -h .. h of m v(row[x + m]) for x = h .. W - h - 1, 0 at the h places at
// each end; an invalid sample counts as `fill`. Kept up to date as the window slides: h times the
// sample leaving and the sample entering are added and the 2h samples between are subtracted.
void filter_row(const uint16_t* row, int32_t W, int32_t h, int64_t fill, int64_t* f) {
  auto v = [&](int32_t x) { return row[x] == kInvalid ? fill : int64_t(row[x]); };
  std::fill(f, f + W, 0);
  if (W - h <= h) return;
  int64_t s = 0, between = 0;
  for (int32_t m = -h; m <= h; ++m) s += m * v(h + m);
  for (int32_t j = 1; j <= 2 * h; ++j) between += v(j);  // samples h - h + 1 .. h + h of x = h
  f[h] = s;
  for (int32_t x = h; x + 1 <= W - h - 1; ++x) {
    s += h * v(x - h) + h * v(x + h + 1) - between;
    f[x + 1] = s;
    between += v(x + h + 1) - v(x - h + 1);
  }
}

struct Crossings {
  std::vector<int32_t> pos;    // all rows, one after another
  std::vector<int32_t> first;  // index of each row's first crossing; H + 1 entries
};

// A crossing lies where the filtered signal goes from negative to not negative with a rise above
// S; its place in 1/32 pixel is the linear zero of the two values.
void row_crossings(const int64_t* f, int32_t W, int32_t h, int64_t S, std::vector<int32_t>* out) {
  for (int32_t x = 0; x <= W - h - 2; ++x) {
    const int64_t g = f[x], g1 = f[x + 1];
    if (!(g < 0 && g1 >= 0 && g1 - g > S)) continue;
    const int64_t den = g - g1;
    const int64_t half = den >= 0 ? den / 2 : -((-den + 1) / 2);  // floor(den / 2)
    out->push_back(int32_t(32 * int64_t(x) + (32 * g + half) / den));
  }
}

// The phase between two crossings of one row: 0 at the first, R at the second.
void ramp(int32_t c, int32_t d, int64_t R, int32_t* row, int32_t W) {
  const int64_t e = d - c;
  const int64_t s = (R * 16384 + e / 2) / e;
  const int32_t j0 = (c + 31) >> 5;
  const int64_t p0 = ((int64_t(j0) * 32 - c) * R + e / 2) / e;
  for (int32_t j = j0, k = 0; j <= (d >> 5) && j < W; ++j, ++k) row[j] = int32_t(p0 + ((k * s + 256) >> 9));
}


int single_frame(acmat* fr, datamat* ph, double slope_ratio, double tolerance, double filter_factor, int64_t R,
                 int* crossings) {
  const int32_t W = fr->window.width, H = fr->window.height;
  uint16_t* frame = fr->matrix;
  const int32_t br = best_row(frame, W, H);
  const uint16_t* brow = frame + int64_t(br) * W;
  double T = 0;
  if (int err = fringe_period(brow, W, &T)) return err;
  std::fill(ph->matrix, ph->matrix + int64_t(W) * H, kNoData);
  const int32_t n = int32_t(0.742 * filter_factor * T) | 1;
  const int32_t h = n >> 1;

  int64_t top = 0, bottom = INT32_MAX;
  for (int32_t x = 0; x + 1 < W; ++x)
    if (brow[x] != kInvalid) top = std::max<int64_t>(top, brow[x]), bottom = std::min<int64_t>(bottom, brow[x]);
  if (2 * (top - bottom) < top) return ERR_CV_BAD_CONTRAST;
  const int32_t highlight = int32_t(bottom + (top - bottom) * 60 / 100);

  std::vector<int64_t> f(static_cast<size_t>(W));
  filter_row(brow, W, h, bottom, f.data());
  int64_t steepest = 0;
  for (int32_t x = 0; x + 1 < W; ++x)
    if (f[size_t(x)] < 0 && f[size_t(x + 1)] >= 0) steepest = std::max(steepest, f[size_t(x + 1)] - f[size_t(x)]);
  const int64_t S = int64_t(slope_ratio * double(steepest));

  Crossings cr;
  cr.first.push_back(0);
  std::vector<int64_t> hist(65536, 0);
  int64_t total = 0;
  for (int32_t y = 0; y < H; ++y) {
    filter_row(frame + int64_t(y) * W, W, h, bottom, f.data());
    row_crossings(f.data(), W, h, S, &cr.pos);
    cr.first.push_back(int32_t(cr.pos.size()));
    int32_t* prow = ph->matrix + int64_t(y) * W;
    for (int32_t i = cr.first[size_t(y)]; i + 1 < cr.first[size_t(y + 1)]; ++i) {
      const int32_t c = cr.pos[size_t(i)], d = cr.pos[size_t(i + 1)];
      ++hist[size_t(d - c)];
      ++total;
      ramp(c, d, R, prow, W);
    }
  }
  if (total == 0) return ERR_ALL_BAD_DATA;

  // The median interval: the first length that occurs at which the count from the shortest up
  // reaches half the total.
  int64_t m = 0, cum = 0;
  for (; m < 65536; ++m) {
    cum += hist[size_t(m)];
    if (hist[size_t(m)] && cum >= total / 2) break;
  }
  const int64_t lo = int64_t(double(m) / tolerance), hi = int64_t(double(m) * tolerance);
  for (int32_t y = 0; y < H; ++y) {
    const uint16_t* frow = frame + int64_t(y) * W;
    int32_t* prow = ph->matrix + int64_t(y) * W;
    for (int32_t i = cr.first[size_t(y)]; i + 1 < cr.first[size_t(y + 1)]; ++i) {
      const int32_t c = cr.pos[size_t(i)], d = cr.pos[size_t(i + 1)];
      const int32_t a = c >> 5, b = std::min((d + 31) >> 5, W - 1);
      if (d - c < lo || d - c > hi || frow[a] == kInvalid || frow[b] == kInvalid) std::fill(prow + a, prow + b + 1, kNoData);
    }
  }

  int count = 0;
  for (int32_t y = 0; y < H; ++y) {
    uint16_t* frow = frame + int64_t(y) * W;
    for (int32_t i = cr.first[size_t(y)]; i < cr.first[size_t(y + 1)]; ++i) {
      const int32_t x = std::min((cr.pos[size_t(i)] + 16) >> 5, W - 1);
      if (frow[x] != kInvalid) frow[x] = uint16_t(highlight), ++count;
    }
  }
  if (crossings) *crossings = count;
  return 0;
}

}  // namespace

int ac_single_frame_phase(acmat* frames, datamat* phase, double slope_ratio, double tolerance, double filter_factor,
                          int rotate, int phase_res, int* crossings) {
  if (!frames || !phase || !frames->matrix || !phase->matrix || frames->n_frames != 1) return ERR_BAD_PARAM;
  if (!same_window(frames->window, phase->window)) return ERR_IMPROPER_WINDOW;
  if (frames->window.width > kMaxWidth) return ERR_DATASET_DIM_TOO_LARGE;
  if (rotate && frames->window.height > kMaxWidth) return ERR_MATRIX_TOO_LARGE_FOR_FFT;
  if (phase_res < 0 || phase_res > 2) return ERR_BAD_PARAM;
  if (crossings) *crossings = 0;
  const int64_t R = phase_res == 0 ? 4096 : phase_res == 1 ? 32768 : 131072;
  if (!rotate) return single_frame(frames, phase, slope_ratio, tolerance, filter_factor, R, crossings);

  // The turned frames and phase, freed on every path.
  AcOwner f;
  DataOwner p;
  if (int err = mt_rotate90_ac(frames, nullptr, &f.m, 90)) return err;
  if (int err = mt_rotate90(phase, nullptr, &p.m, 90)) return err;
  int count = 0;
  if (int err = single_frame(&f.m, &p.m, slope_ratio, tolerance, filter_factor, R, &count)) return err;
  if (int err = mt_rotate90_ac(&f.m, nullptr, frames, -90)) return err;
  if (int err = mt_rotate90(&p.m, nullptr, phase, -90)) return err;
  if (crossings) *crossings = count;
  return 0;
}
