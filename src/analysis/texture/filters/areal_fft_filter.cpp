#include "analysis/texture/filters/areal_fft_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "analysis/texture/spectra/fft2d.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_loops.h"
#include "core/record_alloc.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/system/parallel_bands.h"

namespace {

void clear(char* message) {
  if (message) message[0] = '\0';
}

bool same(const windowInfo& a, const windowInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The mask over the radial bins of one quadrant, rows and columns 0 .. N/2 (the signed frequency
// of index k is k below N/2 and k - N above, so index k shares the weight of N - k).
// From this many values the spectrum is masked in bands of rows on the shared workers.
constexpr int64_t kThreadedMaskPoints = int64_t(1) << 18;

// The weights as floats, qf[v * (h + 1) + u]; g holds 2 (h + 1) doubles of working space. Each
// value is computed on its own (in doubles, then rounded once), so the rows are taken in bands on
// the shared workers for a large spectrum with the same bits.
void quadrant_mask(float* qf, double* g, int h, int n, double low, double high, uint8_t keep, int edge, int width) {
  const bool has_lo = fft_cutoff_present(low), has_hi = fft_cutoff_present(high);
  const int lo = has_lo ? int(fft_cutoff_bin(low, n)) : -1;
  const int hi = has_hi ? int(fft_cutoff_bin(high, n)) : -1;
  const int side = h + 1;
  // exp(-ln 2 (f / fc)^2) per axis: the product is the radial Gaussian, one half at the cut-off.
  double* g_hi = g;
  double* g_lo = g + side;
  if (edge == FFT_EDGE_GAUSS)
    for (int k = 0; k <= h; ++k) {
      g_hi[k] = has_hi ? std::exp(-M_LN2 * double(k) * k / (double(hi) * hi)) : 1.0;
      g_lo[k] = has_lo ? std::exp(-M_LN2 * double(k) * k / (double(lo) * lo)) : 0.0;
    }
  auto rows = [&](int32_t first, int32_t end) {
    for (int v = first; v < end; ++v)
      for (int u = 0; u <= h; ++u) {
        double q = edge == FFT_EDGE_GAUSS
                       ? g_hi[v] * g_hi[u] * (1.0 - g_lo[v] * g_lo[u])
                       : fft_sine_edge(int(std::sqrt(double(v) * v + double(u) * u)), lo, hi, width);
        if (!keep) q = 1.0 - q;
        qf[size_t(v) * side + u] = float(q);
      }
  };
  if (int64_t(side) * side < kThreadedMaskPoints)
    rows(0, side);
  else
    u_parallel_bands(side, 16, rows);
}

}  // namespace

double fft_cutoff_bin(double f, int n) { return std::trunc(double(n) * f + 0.5); }

double fft_sine_edge(int r, int lo, int hi, int width) {
  const int m = (width - 1) / 2;
  double t = 1.0;
  if (lo >= 0) {
    if (r < lo - m)
      t = 0.0;
    else if (r < lo + m)
      t = (std::sin(std::numbers::pi * (r - (lo - m)) / width - std::numbers::pi / 2) + 1) / 2;
  }
  if (hi >= 0) {
    if (r > hi + m)
      t = 0.0;
    else if (r > hi - m)
      t = (std::sin(std::numbers::pi * (r - (hi - m)) / width + std::numbers::pi / 2) + 1) / 2;
  }
  return t;
}

int mt_fft_transition_width(int, int* width) {
  if (!width) return ERR_BAD_PARAM;
  *width = kFftTransitionWidth;
  return 0;
}

int mt_fft_check_cutoffs(double* low, double* high, int n, int width, char* message) {
  clear(message);
  if (!low || !high || width < 5 || width % 2 == 0) return ERR_BAD_PARAM;
  if (std::isnan(*low) || std::isnan(*high)) return ERR_BAD_PARAM;
  const bool has_lo = fft_cutoff_present(*low), has_hi = fft_cutoff_present(*high);
  if (!has_lo && !has_hi) return ERR_BAD_PARAM;
  const double lo = has_lo ? fft_cutoff_bin(*low, n) : -1;
  const double hi = has_hi ? fft_cutoff_bin(*high, n) : -1;
  if (has_lo) {
    if (has_hi && lo >= hi) return ERR_FT_LO_FREQ_EQ_HI_FREQ;
    if (has_hi && hi - lo < width) return ERR_FT_LO_HI_FREQ_NARROW;
    if (lo < 1) return ERR_FT_LO_FREQ_SMALL;
    if (lo >= n / 2) return ERR_FT_LO_FREQ_LARGE;
  }
  if (has_hi) {
    if (hi < 1) return ERR_FT_HI_FREQ_SMALL;
    if (hi >= n / 2) return ERR_FT_HI_FREQ_LARGE;
  }
  if (has_lo) *low = lo / n;
  if (has_hi) *high = hi / n;
  return 0;
}

int mt_fft_mask_spectrum(const floatmat* re_in, const floatmat* im_in, double* low, double* high,
                         uint8_t keep, int edge, int width, floatmat* re_out, floatmat* im_out,
                         char* message) {
  clear(message);
  if (!re_in || !im_in || !re_out || !im_out || !low || !high) return ERR_BAD_PARAM;
  const windowInfo& w = re_in->window;
  if (w.width != w.height || !same(w, im_in->window) || !same(w, re_out->window) ||
      !same(w, im_out->window) || (edge != FFT_EDGE_SINE && edge != FFT_EDGE_GAUSS))
    return ERR_BAD_PARAM;
  const int n = w.width;
  if (int err = mt_fft_check_cutoffs(low, high, n, width, message)) return err;
  const int h = n / 2, side = h + 1;
  // The quadrant's weights (index k and N - k share one), then the working space of their axes.
  auto* g = static_cast<double*>(dm_alloc(2 * size_t(side) * sizeof(double) + size_t(side) * side * sizeof(float)));
  if (!g) return ERR_NO_MEM;
  auto* qf = reinterpret_cast<float*>(g + 2 * size_t(side));
  quadrant_mask(qf, g, h, n, *low, *high, keep, edge, width);
  // Each value on its own: rows in bands on the shared workers for a large spectrum.
  auto rows = [&](int32_t first, int32_t end) {
    for (int v = first; v < end; ++v) {
      const float* qrow = qf + size_t(v <= h ? v : n - v) * side;
      const size_t at = size_t(v) * n;
      const float* ri = re_in->matrix + at;
      const float* ii = im_in->matrix + at;
      float* ro = re_out->matrix + at;
      float* io = im_out->matrix + at;
      for (int u = 0; u <= h && u < n; ++u) {
        ro[u] = qrow[u] * ri[u];
        io[u] = qrow[u] * ii[u];
      }
      for (int u = h + 1; u < n; ++u) {
        ro[u] = qrow[n - u] * ri[u];
        io[u] = qrow[n - u] * ii[u];
      }
    }
  };
  if (int64_t(n) * n < kThreadedMaskPoints)
    rows(0, n);
  else
    u_parallel_bands(n, 16, rows);
  dm_free(g);
  return 0;
}

int mt_fft_filter_spectrum(const datamat* m, const floatmat* re, const floatmat* im, double* low,
                           double* high, uint8_t keep, int edge, int width, datamat* out,
                           char* message) {
  clear(message);
  if (!m || !re || !im || !out || !low || !high) return ERR_BAD_PARAM;
  if (re->window.width != re->window.height || !same(re->window, im->window) ||
      !same(m->window, out->window) || width % 2 == 0 ||
      (!fft_cutoff_present(*low) && !fft_cutoff_present(*high)))
    return ERR_BAD_PARAM;
  // The masked planes live in memory the thread keeps: a filter runs again and again on maps of
  // one size (several bands a map), and two fresh planes each time cost a page fault for every
  // 4 kB of them, faults that the threads of the transforms then wait on one another for. Every
  // value of both planes is written before it is read.
  const size_t values = size_t(re->window.width) * size_t(re->window.height);
  enum Tag { kMaskedRe = 0x4D52, kMaskedIm = 0x4D49 };
  mt_loops::KeptScratch<float, kMaskedRe> kept_re(values);
  mt_loops::KeptScratch<float, kMaskedIm> kept_im(values);
  if (!kept_re.p || !kept_im.p) return ERR_NO_MEM;
  floatmat masked_re{int32_t(values), re->window, kept_re.p, nullptr};
  floatmat masked_im{int32_t(values), re->window, kept_im.p, nullptr};
  if (int err = mt_fft_mask_spectrum(re, im, low, high, keep, edge, width, &masked_re, &masked_im, message))
    return err;
  if (m != out)
    if (int err = mt_copy(m, out)) return err;
  return mt_fft2d(out, &masked_re, &masked_im, FFT_WIN_NONE, FFT_SHAPE_RECTANGLE, re->window.width,
                  FFT_INVERSE_WRITE);
}

int mt_filter_fft(datamat* m, double* low, double* high, uint8_t keep, int edge, int kind, int shape,
                  char* message) {
  clear(message);
  if (!m || !low || !high) return ERR_BAD_PARAM;
  if (!fft_cutoff_present(*low) && !fft_cutoff_present(*high)) return ERR_BAD_PARAM;
  int n = 0;
  mt_fft_size(m->window.height, m->window.width, &n);
  if (int err = mt_fft_check_cutoffs(low, high, n, kFftTransitionWidth, message)) return err;
  surfInfo fit{};
  if (int err = fi_fit_poly_surf(m, nullptr, FIT_CYLINDER, &fit, nullptr)) return err;
  surfInfo restore = fit;
  mt_negate_fit(&restore);
  if (int err = mt_subtract_fit(m, &m->window, &fit, 0, 0)) return err;
  FloatOwner spectrum_re, spectrum_im;
  if (int err = mt_fft2d(m, &spectrum_re.m, &spectrum_im.m, kind, shape, 0, FFT_FORWARD)) return err;
  if (int err = mt_fft_filter_spectrum(m, &spectrum_re.m, &spectrum_im.m, low, high, keep, edge,
                                       kFftTransitionWidth, m, message))
    return err;
  const bool has_lo = fft_cutoff_present(*low);
  if ((!has_lo && keep == 1) || (has_lo && keep == 0)) return mt_subtract_fit(m, &m->window, &restore, 0, 0);
  return 0;
}
