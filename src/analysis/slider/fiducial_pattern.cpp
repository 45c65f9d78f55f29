#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "analysis/slider/fiducial.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/numeric/fft.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace {

// An offset with too few pixels taking part; every counted score is finite.
constexpr double kUncounted = -HUGE_VAL;
// The correlation map holds the coefficient (-1 to 1) in these steps.
constexpr double kScoreSteps = 1 << 20;

// The correlation coefficient of the pattern at offset (i, j) of the window, or kUncounted: over
// the pixels where both are valid, the map and the pattern each less its mean over those pixels,
// their products' sum over the product of their norms (0 where either is flat). A copy of the pattern scores 1 whatever its offset and gain, a flat area 0 however
// bright. The map and the pattern come as differences from their whole windows' means (for
// smaller sums), 0 and validity 0 where invalid; the sums run over the valid pairs in row order.
struct Scores {
  const double* map;      // search window, row-major
  const uint8_t* map_ok;
  const double* pattern;  // pattern window, row-major
  const uint8_t* pattern_ok;
  int32_t map_width, pattern_width, pattern_height, cols;
  int64_t min_count;

  double at(int32_t i, int32_t j) const {
    double sm = 0, smm = 0, sq = 0, sqq = 0, sqm = 0;
    int64_t n = 0;
    for (int32_t r = 0; r < pattern_height; ++r) {
      const size_t a = size_t(i + r) * size_t(map_width) + size_t(j), pat = size_t(r) * size_t(pattern_width);
      for (int32_t c = 0; c < pattern_width; ++c) {
        if (!(map_ok[a + size_t(c)] & pattern_ok[pat + size_t(c)])) continue;
        const double m = map[a + size_t(c)], q = pattern[pat + size_t(c)];
        sm += m;
        smm += m * m;
        sq += q;
        sqq += q * q;
        sqm += q * m;
        ++n;
      }
    }
    double score = kUncounted;
    if (n >= min_count) {
      score = 0;
      if (n > 0) {
        const double dn = double(n);
        const double den = (smm - sm * sm / dn) * (sqq - sq * sq / dn);
        if (den > 0) score = (sqm - sm * sq / dn) / std::sqrt(den);
      }
    }
    return score;
  }
};

// FFTW's buffers, released on every way out.
template <class T>
struct FftwBuffer {
  T* p = nullptr;
  explicit FftwBuffer(size_t n) : p(static_cast<T*>(fftw_malloc(sizeof(T) * (n ? n : 1)))) {}
  ~FftwBuffer() { fftw_free(p); }
  FftwBuffer(const FftwBuffer&) = delete;
  FftwBuffer& operator=(const FftwBuffer&) = delete;
};

// The real transforms of one size, planned once under the planner's lock and executed on each
// call's own buffers.
struct PatternPlans {
  fftw_plan forward = nullptr, inverse = nullptr;
};
PatternPlans pattern_plans(int rows, int cols) {
  static std::map<std::pair<int, int>, PatternPlans>* made = new std::map<std::pair<int, int>, PatternPlans>;
  std::lock_guard<std::mutex> hold(u_fft_planner_lock());
  PatternPlans& p = (*made)[{rows, cols}];
  if (!p.forward || !p.inverse) {
    const size_t n = size_t(rows) * size_t(cols), half = size_t(rows) * size_t(cols / 2 + 1);
    FftwBuffer<double> real(n);
    FftwBuffer<fftw_complex> spectrum(half);
    if (!real.p || !spectrum.p) return PatternPlans{};
    if (!p.forward) p.forward = fftw_plan_dft_r2c_2d(rows, cols, real.p, spectrum.p, FFTW_ESTIMATE);
    if (!p.inverse) p.inverse = fftw_plan_dft_c2r_2d(rows, cols, spectrum.p, real.p, FFTW_ESTIMATE);
  }
  return p;
}

// The least size of at least n whose only prime factors are 2, 3, 5 and 7, which FFTW transforms
// fastest.
int32_t fast_size(int32_t n) {
  for (int32_t s = n > 1 ? n : 1;; ++s) {
    int32_t r = s;
    for (int32_t f : {2, 3, 5, 7})
      while (r % f == 0) r /= f;
    if (r == 1) return s;
  }
}

// For each pair of a map-side array (the search window's size) and a pattern-side array (the
// pattern's), the sum over the pattern of their products at every lag (i, j) of the valid offsets,
// by the transforms of the zero-padded arrays: lags[pair][i * cols + j] (cols = the transform's
// width). Each distinct array is transformed once. False without memory or plans.
struct Side {
  const double* values;
  int32_t height, width;
};
bool cross_sums(const std::vector<std::pair<Side, Side>>& pairs, int32_t rows, int32_t cols,
                std::vector<std::vector<double>>& lags) {
  const PatternPlans plans = pattern_plans(rows, cols);
  if (!plans.forward || !plans.inverse) return false;
  const size_t n = size_t(rows) * size_t(cols), half = size_t(rows) * size_t(cols / 2 + 1);
  FftwBuffer<double> real(n);
  FftwBuffer<fftw_complex> work(half);
  if (!real.p || !work.p) return false;
  std::vector<std::pair<const double*, std::unique_ptr<FftwBuffer<fftw_complex>>>> spectra;
  auto spectrum = [&](const Side& side) -> const fftw_complex* {
    for (const auto& sp : spectra)
      if (sp.first == side.values) return sp.second->p;
    auto buffer = std::make_unique<FftwBuffer<fftw_complex>>(half);
    if (!buffer->p) return nullptr;
    std::fill_n(real.p, n, 0.0);
    for (int32_t r = 0; r < side.height; ++r)
      std::copy_n(side.values + size_t(r) * size_t(side.width), size_t(side.width), real.p + size_t(r) * size_t(cols));
    fftw_execute_dft_r2c(plans.forward, real.p, buffer->p);
    spectra.emplace_back(side.values, std::move(buffer));
    return spectra.back().second->p;
  };
  const double scale = 1.0 / (double(rows) * double(cols));
  try {
    lags.assign(pairs.size(), {});
    for (size_t at = 0; at < pairs.size(); ++at) {
      const fftw_complex* a = spectrum(pairs[at].first);
      const fftw_complex* b = spectrum(pairs[at].second);
      if (!a || !b) return false;
      for (size_t k = 0; k < half; ++k) {
        work.p[k][0] = (a[k][0] * b[k][0] + a[k][1] * b[k][1]) * scale;
        work.p[k][1] = (a[k][1] * b[k][0] - a[k][0] * b[k][1]) * scale;
      }
      fftw_execute_dft_c2r(plans.inverse, work.p, real.p);
      lags[at].assign(real.p, real.p + n);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Exact sums over every pattern-sized box of the window's whole values, their squares and valid
// points (invalid points count 0), row-major over the offsets.
struct BoxSums {
  std::vector<int64_t> sum, count;
  std::vector<__int128> squares;
};
bool box_sums(const datamat* m, const windowInfo& w, int32_t ph, int32_t pw, BoxSums& b) {
  const int32_t rows = w.height - ph + 1, cols = w.width - pw + 1;
  const size_t offsets = size_t(rows) * size_t(cols);
  std::vector<int64_t> col_sum, col_count;
  std::vector<__int128> col_squares;
  try {
    b.sum.resize(offsets);
    b.count.resize(offsets);
    b.squares.resize(offsets);
    col_sum.assign(size_t(w.width), 0);
    col_count.assign(size_t(w.width), 0);
    col_squares.assign(size_t(w.width), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto add_row = [&](int32_t r, int sign) {
    const int32_t* row = mt_data_elem(m, w.x, int16_t(w.y + r));
    for (int32_t c = 0; c < w.width; ++c)
      if (row[c] < kNoDataMin) {
        const int64_t v = row[c];
        col_sum[size_t(c)] += sign * v;
        col_count[size_t(c)] += sign;
        col_squares[size_t(c)] += sign * (__int128(v) * v);
      }
  };
  for (int32_t r = 0; r < ph - 1; ++r) add_row(r, 1);
  for (int32_t i = 0; i < rows; ++i) {
    add_row(i + ph - 1, 1);
    int64_t s = 0, n = 0;
    __int128 q = 0;
    for (int32_t c = 0; c < w.width; ++c) {
      s += col_sum[size_t(c)];
      n += col_count[size_t(c)];
      q += col_squares[size_t(c)];
      if (c >= pw) {
        s -= col_sum[size_t(c - pw)];
        n -= col_count[size_t(c - pw)];
        q -= col_squares[size_t(c - pw)];
      }
      if (c >= pw - 1) {
        const size_t k = size_t(i) * size_t(cols) + size_t(c - pw + 1);
        b.sum[k] = s;
        b.count[k] = n;
        b.squares[k] = q;
      }
    }
    add_row(i, -1);
  }
  return true;
}

// Differences from the mean of the valid points, 0 where invalid, and validity flags, of a window
// of a map; ERR_ALL_BAD_DATA without a valid point. The sum of whole values is exact in double
// precision (below 2^53), so the mean is the correctly rounded quotient.
int differences(const datamat* m, const windowInfo& w, std::vector<double>& d, std::vector<uint8_t>& ok,
                double& mean) {
  double sum = 0;
  int64_t n = 0;
  size_t k = 0;
  for (int32_t r = 0; r < w.height; ++r) {
    const int32_t* row = mt_data_elem(m, w.x, int16_t(w.y + r));
    for (int32_t c = 0; c < w.width; ++c, ++k) {
      ok[k] = row[c] < kNoDataMin;
      d[k] = ok[k] ? double(row[c]) : 0.0;
      if (ok[k]) sum += d[k], ++n;
    }
  }
  if (n == 0) return ERR_ALL_BAD_DATA;
  mean = sum / double(n);
  for (size_t i = 0; i < d.size(); ++i)
    if (ok[i]) d[i] -= mean;
  return 0;
}

}  // namespace

int fid_find_pattern(const datamat* m, const windowInfo* search, const datamat* pattern, double percent,
                     datamat* correlation, double* x, double* y) {
  double dummy;
  if (!x) x = &dummy;
  if (!y) y = &dummy;
  *x = *y = 0;
  if (!m || !search || !pattern) return ERR_INVALID_PARAM;
  const windowInfo& pw = pattern->window;
  if (!wn_inside(search, &m->window) || pw.width > search->width || pw.height > search->height || pw.width <= 0 ||
      pw.height <= 0)
    return ERR_IMPROPER_WINDOW;
  int err = 0;
  const int64_t min_count = int64_t(double(pw.width) * pw.height * percent / 100.0);

  datamat local;
  dm_init_data(&local);
  datamat* corr = correlation ? correlation : &local;
  if (dm_resize_data(corr, search, 0)) {
    dm_free_data(&local);
    return ERR_NO_MEM;
  }
  std::fill_n(corr->matrix, int64_t(search->width) * search->height, kNoData);

  const int32_t rows = search->height - pw.height + 1, cols = search->width - pw.width + 1;
  const size_t map_n = size_t(search->width) * size_t(search->height), pat_n = size_t(pw.width) * size_t(pw.height);
  std::vector<double> map_d, pat_d;
  std::vector<uint8_t> map_ok, pat_ok;
  try {
    map_d.resize(map_n);
    map_ok.resize(map_n);
    pat_d.resize(pat_n);
    pat_ok.resize(pat_n);
  } catch (const std::bad_alloc&) {
    dm_free_data(&local);
    return ERR_NO_MEM;
  }
  double map_mean = 0, pat_mean = 0;
  if ((err = differences(m, *search, map_d, map_ok, map_mean)) ||
      (err = differences(pattern, pw, pat_d, pat_ok, pat_mean))) {
    dm_free_data(&local);
    return err;
  }
  const Scores direct{map_d.data(), map_ok.data(), pat_d.data(), pat_ok.data(), search->width, pw.width, pw.height,
                      cols, min_count};

  // Where the pattern is wholly valid, the score comes from the cross sums of the transforms and
  // the exact box sums of the map's whole values (with the pattern's sums under the map's valid
  // points from the transforms as well where the map lacks data), with a bound on how far it can
  // lie from the direct sums' score (their rounding and the transforms'); every score whose step
  // that bound leaves in doubt is summed directly. So each stored step is the direct sums' own.
  const int32_t fft_rows = fast_size(search->height), fft_cols = fast_size(search->width);
  double sq = 0, sqq = 0, sq4 = 0, tm = 0;
  int64_t map_valid = 0;
  bool fast = std::all_of(pat_ok.begin(), pat_ok.end(), [](uint8_t v) { return v != 0; });
  std::vector<double> map_okd, pat_d2;
  std::vector<std::vector<double>> lags;
  BoxSums boxes;
  if (fast) {
    for (double q : pat_d) sq += q, sqq += q * q, sq4 += q * q * q * q;
    for (double v : map_d) tm += v * v;
    for (uint8_t v : map_ok) map_valid += v;
    std::vector<std::pair<Side, Side>> pairs{{{map_d.data(), search->height, search->width}, {pat_d.data(), pw.height, pw.width}}};
    try {
      if (map_valid < int64_t(map_n)) {
        map_okd.assign(map_ok.begin(), map_ok.end());
        for (double q : pat_d) pat_d2.push_back(q * q);
        const Side ok{map_okd.data(), search->height, search->width};
        pairs.push_back({ok, {pat_d.data(), pw.height, pw.width}});
        pairs.push_back({ok, {pat_d2.data(), pw.height, pw.width}});
      }
    } catch (const std::bad_alloc&) {
      fast = false;
    }
    fast = fast && sqq - sq * sq / double(pat_n) > 1e-9 * sqq && cross_sums(pairs, fft_rows, fft_cols, lags) &&
           box_sums(m, *search, pw.height, pw.width, boxes);
  }
  const double eps = std::numeric_limits<double>::epsilon(), depth = std::log2(double(fft_rows) * fft_cols);
  const double fft_bound = depth * std::sqrt(tm * sqq), q_bound = depth * std::sqrt(double(map_valid) * sqq),
               qq_bound = depth * std::sqrt(double(map_valid) * sq4);
  auto step = [](double s) { return int32_t(std::trunc(s * kScoreSteps)); };
  std::vector<int32_t> codes;
  try {
    codes.resize(size_t(rows) * size_t(cols));
  } catch (const std::bad_alloc&) {
    dm_free_data(&local);
    return ERR_NO_MEM;
  }
  auto band = [&](int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i)
      for (int32_t j = 0; j < cols; ++j) {
        const size_t k = size_t(i) * size_t(cols) + size_t(j);
        const int64_t n = fast ? boxes.count[k] : 0;
        if (fast && n > 0 && n < min_count) {
          codes[k] = kNoData;
          continue;
        }
        if (n > 0) {
          const size_t lag = size_t(i) * size_t(fft_cols) + size_t(j);
          const bool whole = n == int64_t(pat_n);
          const double dn = double(n), sqk = whole ? sq : lags[1][lag], sqqk = whole ? sqq : lags[2][lag];
          const double e1 = whole ? 0 : q_bound, e2 = whole ? 0 : qq_bound + 2 * std::fabs(sqk) * q_bound / dn;
          const __int128 spread = __int128(n) * boxes.squares[k] - __int128(boxes.sum[k]) * boxes.sum[k];
          const double dm = double(spread) / dn, sm = double(boxes.sum[k]) - dn * map_mean, smm = dm + sm * sm / dn;
          const double dq = sqqk - sqk * sqk / dn;
          if (dm > 1e-9 * smm && dq > 1e-9 * sqqk && dq > 1e6 * eps * e2) {
            const double norm = std::sqrt(dm * dq);
            const double s = (lags[0][lag] - sm * sqk / dn) / norm;
            const double bound =
                256 * eps *
                (dn * (std::sqrt(smm * sqqk) + std::fabs(sm * sqk) / dn) / norm + dn * (smm / dm + sqqk / dq) +
                 (fft_bound + std::fabs(sm) * e1 / dn) / norm + e2 / dq + 1);
            const int32_t lo = step(s - bound);
            if (std::fabs(s) < 2 && lo == step(s + bound)) {
              codes[k] = lo;
              continue;
            }
          }
        }
        const double s = direct.at(i, j);
        codes[k] = s == kUncounted ? kNoData : step(s);
      }
  };
  u_parallel_bands(rows, 4, band);

  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j)
      *mt_data_elem(corr, int16_t(search->x + j + pw.width / 2), int16_t(search->y + i + pw.height / 2)) =
          codes[size_t(i) * size_t(cols) + size_t(j)];

  peakvalInfo peak{};
  err = pv_peakval(corr, nullptr, &peak);
  if (!err) {
    *x = peak.peak_x;
    *y = peak.peak_y;
    int n = std::min(pw.width, pw.height);
    if (n % 2 == 0) --n;
    n = std::min(n, 3);
    const windowInfo fit_window{int16_t(peak.peak_x - n / 2), int16_t(peak.peak_y - n / 2), int16_t(n), int16_t(n)};
    surfInfo fit{};
    err = fi_fit_poly_surf(corr, &fit_window, FIT_SPHERE, &fit, nullptr);
    double fx = 0, fy = 0;
    if (!err) err = fi_peakval(&fit, &fx, &fy, nullptr);
    if (!err) {
      *x = fx;
      *y = fy;
    }
  }
  dm_free_data(&local);
  return err;
}
