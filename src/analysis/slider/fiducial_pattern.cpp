#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/slider/fiducial.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace {

// An offset with too few pixels taking part; every counted score is finite.
constexpr double kUncounted = -HUGE_VAL;
// The correlation map holds the coefficient (-1 to 1) in these steps.
constexpr double kScoreSteps = 1 << 20;

// The correlation coefficient of every offset, row-major over (window height - pattern height + 1)
// rows, or kUncounted: over the pixels where both are valid, the map and the pattern each less
// its mean over those pixels, their products' sum over the product of their norms (0 where either
// is flat). A copy of the pattern scores 1 whatever its offset and gain, a flat area 0 however
// bright. The map and the pattern come as differences from their whole windows' means (for
// smaller sums), 0 and validity 0 where invalid; the sums run over the valid pairs in row order.
struct Scores {
  const double* map;      // search window, row-major
  const uint8_t* map_ok;
  const double* pattern;  // pattern window, row-major
  const uint8_t* pattern_ok;
  int32_t map_width, pattern_width, pattern_height, cols;
  int64_t min_count;
  double* out;

  void operator()(int32_t first, int32_t end) const {
    for (int32_t i = first; i < end; ++i)
      for (int32_t j = 0; j < cols; ++j) {
        double sm = 0, smm = 0, sq = 0, sqq = 0, sqm = 0;
        int64_t n = 0;
        for (int32_t r = 0; r < pattern_height; ++r) {
          const size_t at = size_t(i + r) * size_t(map_width) + size_t(j), pat = size_t(r) * size_t(pattern_width);
          for (int32_t c = 0; c < pattern_width; ++c) {
            if (!(map_ok[at + size_t(c)] & pattern_ok[pat + size_t(c)])) continue;
            const double m = map[at + size_t(c)], q = pattern[pat + size_t(c)];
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
        out[size_t(i) * size_t(cols) + size_t(j)] = score;
      }
  }
};

// Differences from the mean of the valid points, 0 where invalid, and validity flags, of a window
// of a map; ERR_ALL_BAD_DATA without a valid point. The sum of whole values is exact in double
// precision (below 2^53), so the mean is the correctly rounded quotient.
int differences(const datamat* m, const windowInfo& w, std::vector<double>& d, std::vector<uint8_t>& ok) {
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
  const double mean = sum / double(n);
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
  std::vector<double> scores, map_d, pat_d;
  std::vector<uint8_t> map_ok, pat_ok;
  try {
    scores.resize(size_t(rows) * size_t(cols));
    map_d.resize(map_n);
    map_ok.resize(map_n);
    pat_d.resize(pat_n);
    pat_ok.resize(pat_n);
  } catch (const std::bad_alloc&) {
    dm_free_data(&local);
    return ERR_NO_MEM;
  }
  if ((err = differences(m, *search, map_d, map_ok)) || (err = differences(pattern, pw, pat_d, pat_ok))) {
    dm_free_data(&local);
    return err;
  }
  Scores body{map_d.data(), map_ok.data(), pat_d.data(), pat_ok.data(), search->width, pw.width, pw.height,
              cols, min_count, scores.data()};
  u_parallel_bands(rows, 4, body);

  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) {
      const double s = scores[size_t(i) * size_t(cols) + size_t(j)];
      if (s != kUncounted)
        *mt_data_elem(corr, int16_t(search->x + j + pw.width / 2), int16_t(search->y + i + pw.height / 2)) =
            int32_t(std::trunc(s * kScoreSteps));
    }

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
