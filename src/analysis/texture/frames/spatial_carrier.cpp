/*
 * Recovers wrapped phase from a single carrier fringe frame by editing its spectrum. efi_process
 * drives the work: it fills a spectrum pair from the raw or the normalised frame, locates the
 * carrier, and has efi_demodulate mask that pair in place and transform it back into the phase
 * map. Carrier positions are passed along as unsigned column and row indices, so a column of w / 2
 * or more means a negative frequency. Normalisation can keep a modulation reference and its level
 * in file-level variables, which outlive the call and serve later frames of the same size.
 */
#include "analysis/texture/frames/spatial_carrier.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "analysis/texture/spectra/fft2d.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/numeric/fft.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_float_arith.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {

// The stored normalisation reference, kept between calls until released.
floatmat efi_ref_re{}, efi_ref_im{};
// Amplitude below which a pixel counts as unmodulated. It is computed together with the stored
// pair and has meaning only with it, so code that refills the pair must set it too. All three are
// shared by the whole process, so calls that use them must not overlap.
float efi_mod_level = 0;

windowInfo at_origin(const windowInfo& w) { return windowInfo{0, 0, w.width, w.height}; }
size_t area(const windowInfo& w) { return size_t(w.width) * w.height; }

int counts_per_fringe(int res) { return res == 2 ? 131072 : res == 1 ? 32768 : 4096; }

// The windows are written again after the release because the allocations take their size from the
// records. If the second allocation fails, the first matrix stays with the caller, who has to free
// it.
int zero_pair(floatmat* re, floatmat* im, const windowInfo& w) {
  re->window = im->window = at_origin(w);
  dm_free_float(re);
  dm_free_float(im);
  re->window = im->window = at_origin(w);
  if (int err = dm_alloc_float_zero(re)) return err;
  return dm_alloc_float_zero(im);
}

// Weighting re alone is enough because both callers have just zeroed im.
int weigh_and_transform(floatmat* re, floatmat* im, int kind, int shape) {
  if (kind != 0) {
    FloatOwner weights;
    weights.m.window = re->window;
    if (int err = dm_alloc_float_zero(&weights.m)) return err;
    if (int err = mt_fft_window_weights(&weights.m, &weights.m.window, shape, kind)) return err;
    if (int err = mt_float_mult_mat(&weights.m, re)) return err;
  }
  return u_fft_any(re, im, 0, 2, 0);
}

// Signed frequency of index k of n.
int signed_index(int k, int n) { return k < n / 2 ? k : k - n; }

// A carrier radius of 60 gives sigmas 20, 10 and 60. Negative values are left alone, which is how
// a negative carrier_sigma switches its window off. The results go into the caller's block, so a
// later call with the same block finds them set and keeps them.
void default_sigmas(efiParams* p, double radius) {
  auto unset = [](double v) { return v >= 0 && v < 1e-10; };
  if (unset(p->dc_sigma)) p->dc_sigma = radius / 3;
  if (unset(p->harmonic_sigma)) p->harmonic_sigma = radius / 6;
  if (unset(p->carrier_sigma)) p->carrier_sigma = radius;
}

}  // namespace

void efi_swap_quadrants(datamat* m) { mt_swap_quadrants(m); }

// The output is the squared amplitude, without a root, so a threshold compared with it must be
// squared as well.
void efi_modulation(const floatmat* re, const floatmat* im, floatmat* out, float* largest) {
  float top = 0;
  for (size_t k = 0; k < area(re->window); ++k) {
    out->matrix[k] = re->matrix[k] * re->matrix[k] + im->matrix[k] * im->matrix[k];
    top = std::max(top, out->matrix[k]);
  }
  *largest = top;
}

// In the inverse direction m is both input and output: its old values decide which points may
// receive a phase. The forward direction only reads m and does not use p.
int efi_spectrum_phase(datamat* m, floatmat* re, floatmat* im, int kind, int shape, bool inverse, efiParams* p) {
  if (!inverse) {
    if (int err = zero_pair(re, im, m->window)) return err;
    for (size_t k = 0; k < area(m->window); ++k) re->matrix[k] = m->matrix[k] < kNoDataMin ? float(m->matrix[k]) : 0.0f;
    return weigh_and_transform(re, im, kind, shape);
  }
  if (int err = u_fft_any(re, im, 0, 2, 1)) return err;
  FloatOwner mod;
  mod.m.window = re->window;
  if (int err = dm_alloc_float(&mod.m)) return err;
  float top = 0;
  efi_modulation(re, im, &mod.m, &top);
  // The percentage is squared to match the squared modulation, and 1e-4 is (1/100) squared: a
  // threshold of 5 gives 0.0025 of the largest value.
  const double limit = double(top) * p->mod_threshold * p->mod_threshold * 1e-4;
  // Counts per radian. atan2 spans -pi to pi, so with 4096 counts per fringe the phases run from
  // -2048 to 2048, truncated toward zero by the conversion.
  const double c = counts_per_fringe(p->phase_res) / (2 * std::numbers::pi);
  const int w = std::min<int>(m->window.width, re->window.width), h = std::min<int>(m->window.height, re->window.height);
  for (int r = 0; r < m->window.height; ++r)
    for (int col = 0; col < m->window.width; ++col) {
      int32_t& v = m->matrix[size_t(r) * m->window.width + col];
      if (v >= kNoDataMin) continue;
      const size_t k = size_t(r) * re->window.width + col;
      // The bounds are tested first so that mod is not read outside the spectrum when the map is
      // larger; such points get no data. The real part is the first argument of atan2, so the
      // angle is pi/2 minus the usual argument of the complex value, up to a full turn.
      if (r < h && col < w && mod.m.matrix[k] > limit)
        v = int32_t(c * std::atan2(re->matrix[k], im->matrix[k]));
      else
        v = kNoData;
    }
  return 0;
}

int efi_spectrum_phase_float(const floatmat* m, floatmat* re, floatmat* im, int kind, int shape, efiParams*) {
  if (int err = zero_pair(re, im, m->window)) return err;
  for (size_t k = 0; k < area(m->window); ++k) re->matrix[k] = m->matrix[k] >= 2147483648.0f ? 0.0f : m->matrix[k];
  return weigh_and_transform(re, im, kind, shape);
}

// A real frame has a conjugate-symmetric spectrum, so the rows of negative ky would only show each
// peak a second time. Keeping rows 0 to h/2 - 1 lets the row index serve directly as ky.
int efi_half_power(const floatmat* re, const floatmat* im, floatmat* out) {
  const int w = re->window.width, h = re->window.height / 2;
  dm_free_float(out);
  out->window = windowInfo{0, 0, int16_t(w), int16_t(h)};
  if (int err = dm_alloc_float(out)) return err;
  for (size_t k = 0; k < size_t(w) * h; ++k) out->matrix[k] = re->matrix[k] * re->matrix[k] + im->matrix[k] * im->matrix[k];
  return 0;
}

// Columns wrap, so the low frequencies sit at both ends of a row: radius 10 and width 512 clear
// columns 0..10 and 502..511 of rows 0..10. The clearing changes f itself, which also keeps that
// power out of the centroid taken afterwards. Of equal peaks the first in row order wins; if
// nothing is above zero, col and row stay INT_MIN.
void efi_peak_excluding_dc(floatmat* f, int radius, int* col, int* row, float* largest) {
  const int w = f->window.width, h = f->window.height;
  for (int r = 0; r <= radius && r < h; ++r) {
    float* line = f->matrix + size_t(r) * w;
    for (int c = 0; c <= radius && c < w; ++c) line[c] = 0;
    for (int c = std::max(w - radius, 0); c < w; ++c) line[c] = 0;
  }
  *col = *row = INT_MIN;
  *largest = 0;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const float v = f->matrix[size_t(r) * w + c];
      if (v > *largest) *largest = v, *col = c, *row = r;
    }
}

// The box does not wrap, so a peak closer than side / 2 to an edge is refused. With side 5 the
// column must lie in 2..w - 3, and a peak in row 0 or 1 is an error.
int efi_centroid(const floatmat* f, int col, int row, int side, double* x, double* y) {
  const int h = side / 2, w = f->window.width;
  if (col < h || row < h || col > w - 1 - h || row > f->window.height - 1 - h) return ERR_EFI_BAD_DATA_FROM_SETUP;
  double s = 0, sx = 0, sy = 0;
  for (int r = row - h; r <= row + h; ++r)
    for (int c = col - h; c <= col + h; ++c) {
      const double v = f->matrix[size_t(r) * w + c];
      s += v, sx += v * c, sy += v * r;
    }
  if (s <= 0) return ERR_EFI_BAD_DATA_FROM_SETUP;
  *x = sx / s;
  *y = sy / s;
  return 0;
}

int efi_find_carrier(const floatmat* re, const floatmat* im, int radius, double* x, double* y) {
  FloatOwner half;
  if (int err = efi_half_power(re, im, &half.m)) return err;
  int col = 0, row = 0;
  float top = 0;
  efi_peak_excluding_dc(&half.m, radius, &col, &row, &top);
  if (col == INT_MIN) return ERR_EFI_BAD_DATA_FROM_SETUP;
  return efi_centroid(&half.m, col, row, 5, x, y);
}

void efi_half_plane(datamat* mask, double x, double y, int32_t level) {
  const int w = mask->window.width, h = mask->window.height;
  std::fill(mask->matrix, mask->matrix + area(mask->window), 0);
  auto clamp_col = [w](double v) { return int(std::max(-1.0, std::min(double(w) + 1, std::trunc(v)))); };
  for (int r = 0; r < h; ++r) {
    const int ky = signed_index(r, h);
    int32_t* line = mask->matrix + size_t(r) * w;
    auto fill = [&](int a, int b) {
      for (int c = std::max(a, 0); c <= std::min(b, w - 1); ++c) line[c] = level;
    };
    // Carrier at non-negative kx: a row keeps the columns where kx * x + ky * y >= 0. With w 512
    // and the carrier at (40, 20) the slope is 0.5, so row ky = 10 keeps columns 0..255 and
    // 507..511 (kx from -5), and row ky = -10 keeps 5..255.
    if (x < w / 2) {
      const double slope = x != 0 ? y / x : 1e9;
      if (ky >= 0) {
        fill(0, w / 2 - 1);
        fill(std::max(w / 2, w - clamp_col(slope * ky)), w - 1);
      } else {
        fill(clamp_col(slope * -ky), w / 2 - 1);
      }
    } else {
      const double s = x - w;
      if (ky >= 0) {
        fill(w / 2, w - 1);
        // The limit of w / 2 stops this run short of the negative-frequency columns, which the
        // line above has filled.
        fill(0, std::min(w / 2, clamp_col(-y / s * ky)) - 1);
      } else {
        fill(w / 2, w - 1);
      }
    }
  }
}

// With zero frequency moved to the middle, the distance to the carrier needs no wrapping: for w
// 512, column 40 becomes 296 and column 500 becomes 244. Non-zero weights are overwritten, not
// multiplied, so this has to run on the plain half-plane mask, before any notch is applied.
void efi_gauss_window(datamat* mask, double x, double y, double sigma) {
  const int w = mask->window.width, h = mask->window.height;
  efi_swap_quadrants(mask);
  const double xc = x < w / 2 ? w / 2 + x : x - w / 2, yc = h / 2 + y;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      int32_t& v = mask->matrix[size_t(r) * w + c];
      if (v > 0) v = int32_t(kMaskLevel * std::exp(-((c - xc) * (c - xc) + (r - yc) * (r - yc)) / (2 * sigma * sigma)));
    }
  efi_swap_quadrants(mask);
}

int efi_notch(datamat* notch, double sigma, int32_t level, const windowInfo* spectrum, double cx, double cy) {
  // The notch ends at three sigma, where its weight is already 1 - exp(-4.5), about 0.99, so
  // little of a step remains at the border. The other limit keeps its side below both spectrum
  // dimensions, so copies shifted by a whole period cannot overlap.
  const int half = std::min(std::min<int>(spectrum->width, spectrum->height) / 2 - 1, int(3 * sigma));
  dm_free_data(notch);
  notch->window = windowInfo{int16_t(int(cx + 0.5) - half), int16_t(int(cy + 0.5) - half), int16_t(2 * half + 1),
                             int16_t(2 * half + 1)};
  if (int err = dm_alloc_data(notch)) return err;
  const int side = 2 * half + 1;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      // Distances are taken from the exact centre, although the window is placed on the rounded
      // one.
      const double dx = cx - (notch->window.x + j), dy = cy - (notch->window.y + i);
      notch->matrix[size_t(i) * side + j] = int32_t((1 - std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma))) * level);
    }
  return 0;
}

void efi_mask_multiply(const datamat* notch, datamat* mask, int32_t level) {
  windowInfo both{};
  // Without overlap the mask stays as it is, which amounts to a weight of one; the wrapped variant
  // relies on this for its shifted passes.
  if (wn_intersect(&notch->window, &mask->window, &both)) return;
  for (int r = 0; r < both.height; ++r)
    for (int c = 0; c < both.width; ++c) {
      const int x = both.x + c, y = both.y + r;
      const int32_t n = notch->matrix[size_t(y - notch->window.y) * notch->window.width + (x - notch->window.x)];
      int32_t& m = mask->matrix[size_t(y - mask->window.y) * mask->window.width + (x - mask->window.x)];
      // The product is formed in double because 100000 * 100000 exceeds 32 bits. Weights of 50000
      // and 80000 combine to 40000.
      m = int32_t(double(n) * m / level);
    }
}

// The spectrum is periodic, so the part of a notch left of column 0 or above row 0 belongs at the
// opposite edge. A notch over columns -60..60 on a width of 512 is applied again from column 452.
// The window is moved only for the extra passes and is restored before returning.
void efi_mask_multiply_wrapped(datamat* notch, datamat* mask, int32_t level) {
  const windowInfo original = notch->window;
  efi_mask_multiply(notch, mask, level);
  const bool left = original.x < 0, top = original.y < 0;
  if (left) {
    notch->window.x = int16_t(original.x + mask->window.width);
    efi_mask_multiply(notch, mask, level);
    notch->window.x = original.x;
  }
  if (top) {
    notch->window.y = int16_t(original.y + mask->window.height);
    efi_mask_multiply(notch, mask, level);
    notch->window.y = original.y;
  }
  if (left && top) {
    notch->window.x = int16_t(original.x + mask->window.width);
    notch->window.y = int16_t(original.y + mask->window.height);
    efi_mask_multiply(notch, mask, level);
    notch->window = original;
  }
}

int efi_apply_mask(floatmat* f, const datamat* mask, int32_t level) {
  windowInfo both{};
  // Unlike in efi_mask_multiply, windows that do not meet are an error here, since the spectrum
  // would pass through unfiltered.
  if (int err = wn_intersect(&f->window, &mask->window, &both)) return err;
  for (int r = 0; r < both.height; ++r)
    for (int c = 0; c < both.width; ++c) {
      const int x = both.x + c, y = both.y + r;
      const int32_t m = mask->matrix[size_t(y - mask->window.y) * mask->window.width + (x - mask->window.x)];
      float& v = f->matrix[size_t(y - f->window.y) * f->window.width + (x - f->window.x)];
      v = float(double(m) * v / level);
    }
  return 0;
}

// Spectrum and mask are changed in a fixed order: half plane, Gaussian, notches, then the product
// with re and im. The same real weight on both parts leaves the phase of each frequency unchanged.
int efi_demodulate(datamat* phase, floatmat* re, floatmat* im, double x, double y, efiParams* p) {
  const windowInfo& sw = re->window;
  const int w = sw.width, h = sw.height;
  DataOwner mask, notch;
  mask.m.window = sw;
  if (int err = dm_alloc_data(&mask.m)) return err;
  const double sx = x < w / 2 ? x : x - w;
  const double f = std::sqrt(sx * sx + y * y);
  default_sigmas(p, f);
  efi_half_plane(&mask.m, x, y, kMaskLevel);
  if (p->carrier_sigma > 0) efi_gauss_window(&mask.m, x, y, p->carrier_sigma);
  const double theta = std::atan2(y, sx);
  const double a = 2 * std::fabs(std::cos(theta)), b = 2 * std::fabs(std::sin(theta));
  if (a == 0 || b == 0) return ERR_EFI_ERROR;
  // Distance from zero frequency to the spectrum's border in the carrier's direction; the harmonic
  // is notched only if it falls inside. For 512 x 512 and a carrier at (90, 120), f is 150 and the
  // reach 320, so 300 passes and the notch sits at (180, 240).
  const double reach = std::min(w / a, h / b);
  if (2 * f < reach) {
    if (int err = efi_notch(&notch.m, p->harmonic_sigma, kMaskLevel, &sw, x < w / 2 ? 2 * x : 2 * x - w, 2 * y)) return err;
    efi_mask_multiply_wrapped(&notch.m, &mask.m, kMaskLevel);
  }
  if (int err = efi_notch(&notch.m, p->dc_sigma, kMaskLevel, &sw, 0, 0)) return err;
  efi_mask_multiply_wrapped(&notch.m, &mask.m, kMaskLevel);
  if (int err = efi_apply_mask(re, &mask.m, kMaskLevel)) return err;
  if (int err = efi_apply_mask(im, &mask.m, kMaskLevel)) return err;
  return efi_spectrum_phase(phase, re, im, 0, 0, true, p);
}

void efi_gauss_lowpass(floatmat* re, floatmat* im, double sigma) {
  const int w = re->window.width, h = re->window.height;
  auto weigh = [&](int r, int v, int c, int u) {
    const float g = float(std::exp(-(double(u) * u + double(v) * v) / (2 * sigma * sigma)));
    re->matrix[size_t(r) * w + c] *= g;
    im->matrix[size_t(r) * w + c] *= g;
  };
  // The upper and lower row ranges (and left and right column ranges) meet at H/2 (W/2) for even
  // sizes, where the factor is applied twice.
  auto columns = [&](int r, int v) {
    for (int c = 0; c <= w / 2 && c < w; ++c) weigh(r, v, c, c);
    for (int c = w - 1; c >= w - w / 2; --c) weigh(r, v, c, (w - 1) - c);
  };
  for (int r = 0; r <= h / 2 && r < h; ++r) columns(r, r);
  for (int r = h - 1; r >= h - h / 2; --r) columns(r, (h - 1) - r);
}

// The window does not wrap and covers one sideband only, so the inverse transform is complex and
// its modulus follows the local fringe amplitude.
void efi_gauss_carrier(floatmat* re, floatmat* im, double x, double y, double sigma) {
  const int w = re->window.width, h = re->window.height;
  const int cx = int(x + 0.5), cy = int(y + 0.5);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const float g = float(std::exp(-(double(c - cx) * (c - cx) + double(r - cy) * (r - cy)) / (2 * sigma * sigma)));
      re->matrix[size_t(r) * w + c] *= g;
      im->matrix[size_t(r) * w + c] *= g;
    }
}

// The map is read only when a pair is created, so it may be null for queries and releases. An
// existing pair is kept in mode 1 whatever its size; a caller with another frame size has to
// release it first.
int efi_reference(const datamat* m, floatmat** re, floatmat** im, int* mode) {
  const bool exists = efi_ref_re.matrix && efi_ref_im.matrix;
  if (*mode < 0) {
    if (exists) *mode = 1;
    return 0;
  }
  if (*mode == 0) {
    dm_free_float(&efi_ref_re);
    dm_free_float(&efi_ref_im);
    return 0;
  }
  if (*mode == 1) {
    if (exists) return 0;
    if (int err = zero_pair(&efi_ref_re, &efi_ref_im, m->window)) {
      // Both halves are released so that a half-made pair is not left behind.
      dm_free_float(&efi_ref_re);
      dm_free_float(&efi_ref_im);
      return err;
    }
    return 0;
  }
  if (re) *re = &efi_ref_re;
  if (im) *im = &efi_ref_im;
  return 0;
}

// Dividing the frame by its low-pass background and subtracting one leaves the fringe term around
// zero. With mask_flag 0, pixels of weak modulation in the stored reference are set to zero as
// well.
int efi_normalise_fringes(const datamat* intensity, floatmat* out, int, int bits, int mask_flag) {
  const windowInfo& w = intensity->window;
  const int W = w.width, H = w.height;
  FloatOwner re, im;
  if (int err = zero_pair(&re.m, &im.m, w)) return err;
  double mean = 0;
  if (int err = mt_mean(intensity, nullptr, &mean)) return err;
  const double top = u_ipow(2.0, bits);
  auto usable = [&](int32_t v) { return v >= 0 && v < top; };
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const int32_t v = intensity->matrix[size_t(r) * W + c];
      if (usable(v)) {
        re.m.matrix[size_t(r) * W + c] = float(v);
        continue;
      }
      // Unusable pixels take the mean of their usable direct neighbours, or the map's mean if
      // there are none: 100 and 110 give 105. Neighbours are read from the intensity map, not from
      // re, so filled values do not spread.
      double sum = 0;
      int n = 0;
      const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
      for (int k = 0; k < 4; ++k) {
        const int rr = r + dr[k], cc = c + dc[k];
        if (rr < 0 || rr >= H || cc < 0 || cc >= W) continue;
        const int32_t q = intensity->matrix[size_t(rr) * W + cc];
        if (usable(q)) sum += q, ++n;
      }
      re.m.matrix[size_t(r) * W + c] = float(n ? sum / n : mean);
    }
  // The transform overwrites re, and the repaired frame is needed again for the division at the
  // end.
  const std::vector<float> frame(re.m.matrix, re.m.matrix + area(w));
  if (int err = u_fft_any(&re.m, &im.m, 0, 2, 0)) return err;
  double x = 0, y = 0;
  if (int err = efi_find_carrier(&re.m, &im.m, 10, &x, &y)) return err;
  const double sx = x < W / 2 ? x : x - W;
  const double f = std::sqrt(sx * sx + y * y);
  double t = 0.2;
  if (mask_flag == 0) {
    int mode = -1;
    (void)efi_reference(intensity, nullptr, nullptr, &mode);  // a mode query: the answer is in mode
    // A reference kept from a frame of another size describes other pixels, and would be read
    // past its end: this frame gets one of its own.
    if (mode == 1 && (efi_ref_re.window.width != W || efi_ref_re.window.height != H)) {
      mode = 0;
      (void)efi_reference(intensity, nullptr, nullptr, &mode);  // releasing cannot fail
    }
    if (mode != 1) {
      mode = 1;
      if (int err = efi_reference(intensity, nullptr, nullptr, &mode)) return err;
      // The spectrum must be copied before the low-pass below removes the carrier from it.
      std::copy(re.m.matrix, re.m.matrix + area(w), efi_ref_re.matrix);
      std::copy(im.m.matrix, im.m.matrix + area(w), efi_ref_im.matrix);
      efi_gauss_carrier(&efi_ref_re, &efi_ref_im, x, y, f / 3);
      if (int err = u_fft_any(&efi_ref_re, &efi_ref_im, 0, 2, 1)) return err;
      float lo = 3.4e38f, hi = 0;
      for (size_t k = 0; k < area(w); ++k) {
        efi_ref_re.matrix[k] = std::hypot(efi_ref_re.matrix[k], efi_ref_im.matrix[k]);
        lo = std::min(lo, efi_ref_re.matrix[k]);
        hi = std::max(hi, efi_ref_re.matrix[k]);
      }
      // The level lies a fifth of the way up the amplitude range: 10 to 110 gives 30.
      efi_mod_level = lo + 0.2f * (hi - lo);
    }
    t = 0.4;
  }
  efi_gauss_lowpass(&re.m, &im.m, t * f);
  if (int err = u_fft_any(&re.m, &im.m, 0, 2, 1)) return err;
  dm_free_float(out);
  out->window = w;
  if (int err = dm_alloc_float(out)) return err;
  for (size_t k = 0; k < area(w); ++k) {
    const double b = re.m.matrix[k];
    double v;
    if (mask_flag == 0)
      v = (efi_ref_re.matrix && efi_ref_re.matrix[k] < efi_mod_level) || b < 1e-10 ? 0.0 : frame[k] / b - 1;
    else
      v = intensity->matrix[k] >= kNoDataMin ? 0.0 : frame[k] / b - 1;
    out->matrix[k] = float(std::max(-1.0, std::min(1.0, v)));
  }
  return 0;
}

// The phase map must arrive filled: its points without data stay so, and the others are replaced.
int efi_process(const datamat* intensity, datamat* phase, efiParams* p, int mode, int bits, int mask_flag) {
  if (!intensity || !phase || !p) {
    int release = 0;
    (void)efi_reference(nullptr, nullptr, nullptr, &release);  // releasing cannot fail
    return ERR_INVALID_PARAM;
  }
  FloatOwner re, im;
  if (mode <= 0) {
    // The cast is harmless because the forward direction does not write to the map.
    if (int err = efi_spectrum_phase(const_cast<datamat*>(intensity), &re.m, &im.m, FFT_WIN_UNIFORM, 0, false, p))
      return err;
  } else {
    FloatOwner fringes;
    if (int err = efi_normalise_fringes(intensity, &fringes.m, 1, bits, mask_flag)) return err;
    if (int err = efi_spectrum_phase_float(&fringes.m, &re.m, &im.m, FFT_WIN_UNIFORM, 0, p)) return err;
  }
  // The blocked radius follows a preset notch, so a dc_sigma of 30 blocks 15 bins; an unset one
  // gives 10, as its default depends on the carrier still to be found.
  const int radius = p->dc_sigma > 0 ? int(0.5 * p->dc_sigma) : 10;
  double x = 0, y = 0;
  if (int err = efi_find_carrier(&re.m, &im.m, radius, &x, &y)) return err;
  return efi_demodulate(phase, &re.m, &im.m, x, y, p);
}

// The block is all zeros until af_reset_params first runs.
afParams& af_params() {
  static afParams block{};
  return block;
}

int af_reset_params() {
  // The values are matched to the members by position, so a change in the order of afParams must
  // be repeated here.
  af_params() = afParams{0, 1, 7, INT_MAX, 0.0f, 1, 60.0f, 4.0f, 1, 0, 1, 3.24e-7 / 32768, 8.0, 0.0, 5.0, 0.0};
  return 0;
}
