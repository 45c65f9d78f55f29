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

// The scores of every offset, row-major over (window height - pattern height + 1) rows; a negative
// score marks an offset with too few pixels taking part (every counted score is at least 0, the
// levels being the valleys).
struct Scores {
  const datamat* map;
  const datamat* pattern;
  windowInfo search;
  int32_t map_level, pattern_level;
  int64_t min_count;
  int32_t cols;
  std::vector<double>* out;

  void operator()(int32_t first, int32_t end) const {
    const windowInfo& pw = pattern->window;
    const int64_t map_stride = map->window.width;
    for (int32_t i = first; i < end; ++i)
      for (int32_t j = 0; j < cols; ++j) {
        double sum = 0;
        int64_t count = 0;
        for (int32_t r = 0; r < pw.height; ++r) {
          const int32_t* mp = mt_data_elem(map, int16_t(search.x + j), int16_t(search.y + i)) + r * map_stride;
          const int32_t* pp = pattern->matrix + int64_t(r) * pw.width;
          for (int32_t c = 0; c < pw.width; ++c)
            if (mp[c] < kNoDataMin && pp[c] < kNoDataMin) {
              sum += (double(mp[c]) - map_level) * (double(pp[c]) - pattern_level);
              ++count;
            }
        }
        (*out)[size_t(i) * size_t(cols) + size_t(j)] = count >= min_count ? sum : -1.0;
      }
  }
};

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
  peakvalInfo pv_map{}, pv_pattern{};
  int err = pv_peakval(m, search, &pv_map);
  if (err) return err;
  if ((err = pv_peakval(pattern, nullptr, &pv_pattern))) return err;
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
  std::vector<double> scores;
  try {
    scores.resize(size_t(rows) * size_t(cols));
  } catch (const std::bad_alloc&) {
    dm_free_data(&local);
    return ERR_NO_MEM;
  }
  Scores body{m, pattern, *search, pv_map.valley, pv_pattern.valley, min_count, cols, &scores};
  u_parallel_bands(rows, 4, body);

  // Whole scores must stay below the no-data value; halve them all until the largest does.
  const double largest = *std::max_element(scores.begin(), scores.end());
  double scale = 1;
  while (std::trunc(largest * scale) >= double(kNoDataMin)) scale *= 0.5;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) {
      const double s = scores[size_t(i) * size_t(cols) + size_t(j)];
      if (s >= 0)
        *mt_data_elem(corr, int16_t(search->x + j + pw.width / 2), int16_t(search->y + i + pw.height / 2)) =
            int32_t(std::trunc(s * scale));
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
