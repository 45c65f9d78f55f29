#include "analysis/slider/fiducial_match.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/window.h"

namespace {

// FFTW's buffers, released on every way out.
template <class T>
struct FftwBuffer {
  T* p = nullptr;
  explicit FftwBuffer(size_t n) : p(static_cast<T*>(fftw_malloc(sizeof(T) * (n ? n : 1)))) {}
  ~FftwBuffer() { fftw_free(p); }
  FftwBuffer(const FftwBuffer&) = delete;
  FftwBuffer& operator=(const FftwBuffer&) = delete;
};

// The plans of one transform size, made once (the planner is not to be entered by two threads)
// and executed on each call's own buffers.
struct Plans {
  fftw_plan forward = nullptr, inverse = nullptr;
};
Plans plans_for(int rows, int cols) {
  static std::mutex lock;
  static std::map<std::pair<int, int>, Plans>* made = new std::map<std::pair<int, int>, Plans>;
  std::lock_guard<std::mutex> hold(lock);
  Plans& p = (*made)[{rows, cols}];
  if (!p.forward) {
    const size_t n = size_t(rows) * cols, half = size_t(rows) * (cols / 2 + 1);
    FftwBuffer<double> real(n);
    FftwBuffer<fftw_complex> spectrum(half);
    if (!real.p || !spectrum.p) return p;
    p.forward = fftw_plan_dft_r2c_2d(rows, cols, real.p, spectrum.p, FFTW_ESTIMATE);
    p.inverse = fftw_plan_dft_c2r_2d(rows, cols, spectrum.p, real.p, FFTW_ESTIMATE);
  }
  return p;
}

// The least size of at least n whose only prime factors are 2, 3, 5 and 7, which FFTW transforms
// fastest.
int good_size(int n) {
  for (int s = n > 1 ? n : 1;; ++s) {
    int r = s;
    for (int f : {2, 3, 5, 7})
      while (r % f == 0) r /= f;
    if (r == 1) return s;
  }
}

// Circular correlation of a (rows x cols) with b (same size, zero beyond the pattern): out[i][j] =
// sum over k, l of a[i + k][j + l] b[k][l], for the lags without wrap-around.
struct Correlator {
  int rows, cols;
  Plans plans;
  size_t half;
  Correlator(int r, int c) : rows(r), cols(c), plans(plans_for(r, c)), half(size_t(r) * (c / 2 + 1)) {}
  bool ok() const { return plans.forward && plans.inverse; }
  void forward(double* in, fftw_complex* out) const { fftw_execute_dft_r2c(plans.forward, in, out); }
  // a's spectrum times the conjugate of b's, back to lags (scaled by the size) into out.
  void correlate(const fftw_complex* a, const fftw_complex* b, fftw_complex* work, double* out) const {
    const double scale = 1.0 / (double(rows) * cols);
    for (size_t i = 0; i < half; ++i) {
      const double re = a[i][0] * b[i][0] + a[i][1] * b[i][1], im = a[i][1] * b[i][0] - a[i][0] * b[i][1];
      work[i][0] = re * scale;
      work[i][1] = im * scale;
    }
    fftw_execute_dft_c2r(plans.inverse, work, out);
  }
};

// Sums of a table over boxes of bh x bw from integral tables.
struct Integral {
  int rows, cols;
  std::vector<double> t;
  Integral(const std::vector<double>& v, int r, int c) : rows(r), cols(c), t(size_t(r + 1) * (c + 1), 0.0) {
    for (int i = 0; i < r; ++i) {
      double run = 0;
      for (int j = 0; j < c; ++j) {
        run += v[size_t(i) * c + j];
        t[size_t(i + 1) * (c + 1) + j + 1] = t[size_t(i) * (c + 1) + j + 1] + run;
      }
    }
  }
  double box(int i, int j, int bh, int bw) const {
    auto at = [&](int a, int b) { return t[size_t(a) * (cols + 1) + b]; };
    return at(i + bh, j + bw) - at(i, j + bw) - at(i + bh, j) + at(i, j);
  }
};

}  // namespace

int fid_match_pattern(const datamat* m, const windowInfo* search, const datamat* pattern, double percent, double* x,
                      double* y, double* score) {
  if (!m || !m->matrix || !search || !pattern || !pattern->matrix || !x || !y) return ERR_INVALID_PARAM;
  const windowInfo& w = *search;
  const int pw = pattern->window.width, ph = pattern->window.height;
  if (!wn_inside(&w, &m->window) || pw < 1 || ph < 1 || pw > w.width || ph > w.height) return ERR_IMPROPER_WINDOW;
  const int W = w.width, H = w.height;

  // The pattern reduced by its mean over its valid points; invalid points add nothing.
  double psum = 0;
  int64_t pvalid = 0;
  for (int i = 0; i < pw * ph; ++i)
    if (dm_valid(pattern->matrix[i])) psum += pattern->matrix[i], ++pvalid;
  if (pvalid == 0) return ERR_INVALID_PARAM;
  const double pmean = psum / double(pvalid);

  // The window's values reduced by their mean (invalid: 0), their squares and the validity.
  std::vector<double> v(size_t(W) * H), v2(size_t(W) * H), valid(size_t(W) * H);
  double wsum = 0;
  int64_t wvalid = 0;
  auto value = [&](int i, int j) { return m->matrix[int64_t(i + w.y - m->window.y) * m->window.width + (j + w.x - m->window.x)]; };
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j)
      if (dm_valid(value(i, j))) wsum += value(i, j), ++wvalid;
  if (wvalid == 0) return ERR_NOT_ENOUGH_DATA;
  const double wmean = wsum / double(wvalid);
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j) {
      const int32_t a = value(i, j);
      const size_t k = size_t(i) * W + j;
      const bool ok = dm_valid(a);
      v[k] = ok ? a - wmean : 0.0;
      v2[k] = v[k] * v[k];
      valid[k] = ok ? 1.0 : 0.0;
    }

  const int R = good_size(H), C = good_size(W);
  Correlator corr(R, C);
  if (!corr.ok()) return ERR_NO_MEM;
  const size_t n = size_t(R) * C;
  FftwBuffer<double> real(n), lags(n);
  FftwBuffer<fftw_complex> mapSpec(corr.half), patSpec(corr.half), work(corr.half);
  if (!real.p || !lags.p || !mapSpec.p || !patSpec.p || !work.p) return ERR_NO_MEM;
  auto load = [&](auto get, int rows, int cols) {
    for (size_t k = 0; k < n; ++k) real.p[k] = 0;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) real.p[size_t(i) * C + j] = get(i, j);
  };
  double pnorm = 0;
  load([&](int i, int j) {
    const int32_t a = pattern->matrix[size_t(i) * pw + j];
    const double q = dm_valid(a) ? a - pmean : 0.0;
    pnorm += q * q;
    return q;
  }, ph, pw);
  corr.forward(real.p, patSpec.p);
  load([&](int i, int j) { return v[size_t(i) * W + j]; }, H, W);
  corr.forward(real.p, mapSpec.p);
  corr.correlate(mapSpec.p, patSpec.p, work.p, lags.p);

  // Where the window lacks data, the valid points under the pattern's valid points are counted.
  std::vector<double> overlap;
  if (wvalid < int64_t(W) * H) {
    load([&](int i, int j) { return dm_valid(pattern->matrix[size_t(i) * pw + j]) ? 1.0 : 0.0; }, ph, pw);
    corr.forward(real.p, patSpec.p);
    load([&](int i, int j) { return valid[size_t(i) * W + j]; }, H, W);
    corr.forward(real.p, mapSpec.p);
    overlap.resize(n);
    corr.correlate(mapSpec.p, patSpec.p, work.p, real.p);
    for (size_t k = 0; k < n; ++k) overlap[k] = real.p[k];
  }
  const double least = std::floor(double(pvalid) * percent / 100.0);

  const Integral s1(v, H, W), s2(v2, H, W);
  const int rows = H - ph + 1, cols = W - pw + 1;
  const double area = double(pw) * ph;
  std::vector<double> scores(size_t(rows) * cols, -2.0);
  int best = -1;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const size_t lag = size_t(i) * C + j;
      if (!overlap.empty() && overlap[lag] + 0.5 < least) continue;
      const double a = s1.box(i, j, ph, pw), b = s2.box(i, j, ph, pw);
      const double var = b - a * a / area;
      const double denom = std::sqrt(std::fmax(var, 0.0) * pnorm);
      const double s = denom > 1e-12 * (1.0 + pnorm) ? lags.p[lag] / denom : 0.0;
      const int k = i * cols + j;
      scores[size_t(k)] = s;
      if (best < 0 || s > scores[size_t(best)]) best = k;
    }
  if (best < 0) return ERR_NOT_ENOUGH_DATA;
  const int bi = best / cols, bj = best % cols;
  double dx = 0, dy = 0;
  // The sphere 1, x, y, x^2 + y^2 fitted to the 3 x 3 scores round the peak: on the symmetric grid
  // the slopes are the column and row differences over 6, and the curvature comes from the sums of
  // the scores and of r^2 times them.
  if (pw >= 3 && ph >= 3 && bi > 0 && bj > 0 && bi + 1 < rows && bj + 1 < cols) {
    double sum = 0, r2sum = 0, xsum = 0, ysum = 0;
    bool all = true;
    for (int a = -1; a <= 1; ++a)
      for (int b = -1; b <= 1; ++b) {
        const double s = scores[size_t(bi + a) * cols + (bj + b)];
        all = all && s > -2.0;
        sum += s, r2sum += (a * a + b * b) * s, xsum += b * s, ysum += a * s;
      }
    const double curve = (9 * r2sum - 12 * sum) / 36.0;
    if (all && curve < 0) {
      dx = std::fmax(-1.0, std::fmin(1.0, -(xsum / 6.0) / (2 * curve)));
      dy = std::fmax(-1.0, std::fmin(1.0, -(ysum / 6.0) / (2 * curve)));
    }
  }
  *x = w.x + bj + (pw - 1) / 2.0 + dx;
  *y = w.y + bi + (ph - 1) / 2.0 + dy;
  if (score) *score = scores[size_t(best)];
  return NO_ERROR;
}
