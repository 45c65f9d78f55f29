/*
 * Predicts scattered light from surface heights. It first works out which scatter angles the pixel
 * spacing can resolve, then turns the map into a Hanning-weighted power spectrum in squared height
 * units. For each output point it converts the angle to a spatial frequency, interpolates the
 * spectrum there and multiplies by the optical factors. The caller must supply out with its count
 * set and items allocated; a late failure can leave items partly or wholly written.
 */
#include "analysis/texture/spectra/brdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "analysis/texture/spectra/fft2d.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/record_alloc.h"

namespace {

// The two bins around a signed position and the weight of the second, in transform order.
void bins(double f, int n, int* a, int* b, double* w) {
  // The cast truncates toward zero, so a negative position steps away from zero as well. With n =
  // 8, 2.25 gives bins 2 and 3, and -2.25 gives 6 and 5, both with weight 0.25. For -0.3 the first
  // bin is 8, which the modulo brings back to 0.
  const int t = int(f);
  if (f >= 0) {
    *a = t;
    *b = t + 1;
    *w = f - t;
  } else {
    *a = n + t;
    *b = n + t - 1;
    *w = std::fabs(f - t);
  }
  *a %= n;
  *b %= n;
}

}  // namespace

int br_brdf(const datamat* m, double measure_wavelength, int phase_res, double scale, double pixel,
            double wavelength, double index, double incidence_deg, double azimuth_deg, flt_pnt2_ary* out) {
  if (wavelength <= 0) return ERR_PARAM_OUT_OF_RANGE;
  if (pixel <= 0) return ERR_LATERAL_RES_UNKNOWN;
  if (index < 1 || std::fabs(azimuth_deg) > 180 || incidence_deg < 0 || incidence_deg >= 90) return ERR_PARAM_OUT_OF_RANGE;
  // Lengths are in micrometres from here on.
  const double lambda = wavelength * 1e6, delta = pixel * 1e6;
  const double ti = incidence_deg * std::numbers::pi / 180, phi = azimuth_deg * std::numbers::pi / 180;
  const double si = std::sin(ti), ci = std::cos(ti), sp = std::sin(phi), cp = std::cos(phi);
  // Half-width of the resolvable band, as a sine: 0.3 for a wavelength of 0.6 and a pixel of 1.
  // With incidence sine 0.5 and azimuth 0, the scatter sines run from 0.2 to 0.8.
  const double w = lambda / (2 * delta);
  double lo = -1e300, hi = 1e300;
  const bool use_x = std::fabs(sp) < 1e-4 || std::fabs(cp) >= 1e-4;
  const bool use_y = std::fabs(sp) >= 1e-4;
  if (use_x) lo = std::max(lo, (si - w) / std::fabs(cp)), hi = std::min(hi, (si + w) / std::fabs(cp));
  if (use_y) lo = std::max(lo, -w / std::fabs(sp)), hi = std::min(hi, w / std::fabs(sp));
  if (lo > hi || lo > 1 || hi < -1) {
    std::fputs("br_brdf: no valid angles\n", stderr);
    return ERR_CANT_CALCULATE;
  }
  const double first = lo < -1 ? -std::numbers::pi / 2 : std::asin(lo);
  const double last = hi > 1 ? std::numbers::pi / 2 : std::asin(hi);

  int n = 0;
  mt_fft_size(m->window.height, m->window.width, &n);
  // The size is a power of two no smaller than the longer side. If the shorter side doesn't fill
  // it, it is halved once: a 1000 x 1000 map goes from 1024 to 512, and the transform reads only
  // its top-left corner.
  if (std::min(m->window.width, m->window.height) < n) n /= 2;
  FloatOwner sre, sim;
  // The cast is sound because the forward direction only reads the map.
  if (int err = mt_fft2d(const_cast<datamat*>(m), &sre.m, &sim.m, FFT_WIN_HANNING, FFT_SHAPE_RECTANGLE, n, FFT_FORWARD))
    return err;
  const int counts = phase_res == 0 ? 4096 : phase_res == 1 ? 32768 : 131072;
  const double h = measure_wavelength * 1e6 * scale / counts;
  const double hd2 = (h * delta) * (h * delta);
  float* p = sre.m.matrix;
  // The power replaces the real part in place, with the products formed in double before
  // narrowing.
  for (size_t k = 0; k < size_t(n) * n; ++k) p[k] = float((double(p[k]) * p[k] + double(sim.m.matrix[k]) * sim.m.matrix[k]) * hd2);

  // Bins per unit of sine. The half-width w times g is n / 2, so the band's edge falls on the
  // highest frequency of the spectrum.
  const double g = n * delta / lambda;
  const double q = (index * index - 1) * cp / (std::sqrt(index * index - si * si) + ci);
  const int count = out->count;
  if (count < 1) {
    std::fprintf(stderr, "br_brdf: fxymax=%d < 10\n", 0);
    return ERR_CANT_CALCULATE;
  }
  const double lam4 = 1 / (lambda * lambda * lambda * lambda);
  int fxymax = 0;
  for (int i = 0; i < count; ++i) {
    const double ts = count > 1 ? first + i * (last - first) / (count - 1) : first;
    const double ss = std::sin(ts), cs = std::cos(ts);
    const double fx = (ss * cp - si) * g, fy = ss * sp * g;
    // Keeps the indices formed in bins from going negative: just above -n, the truncated value is
    // 1 - n and the second bin is 0.
    if (fx >= n || fx <= -n || fy >= n || fy <= -n) {
      std::fprintf(stderr, "br_brdf: invalid ifx %lf or ify %lf\n", fx, fy);
      return ERR_CANT_CALCULATE;
    }
    fxymax = std::max({fxymax, std::abs(int(fx)), std::abs(int(fy))});
    int x0, x1, y0, y1;
    double wx, wy;
    bins(fx, n, &x0, &x1, &wx);
    bins(fy, n, &y0, &y1, &wy);
    auto at = [&](int r, int c) { return double(p[size_t(r) * n + c]); };
    const double r0 = at(y0, x0) * (1 - wx) + at(y0, x1) * wx;
    const double r1 = at(y1, x0) * (1 - wx) + at(y1, x1) * wx;
    const double value = r0 * (1 - wy) + r1 * wy;
    const double f = 1 / (std::sqrt(index * index - ss * ss) + cs);
    const double brdf = lam4 * ci * 157.91367041742973 * q * q * f * f * cs * value;
    out->items[i] = {float(ts * 57.2957795131), float(std::max(brdf, 1e-15))};
  }
  // The test needs the largest offset over all angles, so it can only come after the loop.
  if (fxymax < 10) {
    std::fprintf(stderr, "br_brdf: fxymax=%d < 10\n", fxymax);
    return ERR_CANT_CALCULATE;
  }
  return 0;
}
