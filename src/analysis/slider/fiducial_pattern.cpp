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
// levels being the valleys). The map window and the pattern come as differences from their levels
// with 0 for invalid points, beside 0/1 validity, so the inner loop has no branch: an invalid point
// adds an exact 0 and the sums are those of the valid pairs in the same order. Where every point
// is valid the validity is not read at all: the same sums, half the loads.
struct Scores {
  const double* map;      // search window, row-major
  const uint8_t* map_ok;
  const double* pattern;  // pattern window, row-major
  const uint8_t* pattern_ok;
  int32_t map_width, pattern_width, pattern_height, cols;
  int64_t min_count;
  double* out;
  bool all_valid;  // every point of both windows valid: every offset counts every pair

  void operator()(int32_t first, int32_t end) const {
    if (all_valid) {
      const bool counted = int64_t(pattern_width) * pattern_height >= min_count;
      for (int32_t i = first; i < end; ++i) {
        // Four neighbouring offsets at a time share each pattern load; each offset's sum adds its
        // products in the same order as alone, so the scores are the same to the last bit.
        int32_t j = 0;
        for (; j + 4 <= cols; j += 4) {
          double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
          for (int32_t r = 0; r < pattern_height; ++r) {
            const double* mp = map + size_t(i + r) * size_t(map_width) + size_t(j);
            const double* pp = pattern + size_t(r) * size_t(pattern_width);
            // The map's values slide through m0..m3: one new load per column.
            double m0 = mp[0], m1 = mp[1], m2 = mp[2];
            for (int32_t c = 0; c < pattern_width; ++c) {
              const double p = pp[c], m3 = mp[c + 3];
              s0 += m0 * p;
              s1 += m1 * p;
              s2 += m2 * p;
              s3 += m3 * p;
              m0 = m1;
              m1 = m2;
              m2 = m3;
            }
          }
          double* o = out + size_t(i) * size_t(cols) + size_t(j);
          o[0] = counted ? s0 : -1.0;
          o[1] = counted ? s1 : -1.0;
          o[2] = counted ? s2 : -1.0;
          o[3] = counted ? s3 : -1.0;
        }
        for (; j < cols; ++j) {
          double sum = 0;
          for (int32_t r = 0; r < pattern_height; ++r) {
            const double* mp = map + size_t(i + r) * size_t(map_width) + size_t(j);
            const double* pp = pattern + size_t(r) * size_t(pattern_width);
            for (int32_t c = 0; c < pattern_width; ++c) sum += mp[c] * pp[c];
          }
          out[size_t(i) * size_t(cols) + size_t(j)] = counted ? sum : -1.0;
        }
      }
      return;
    }
    for (int32_t i = first; i < end; ++i)
      for (int32_t j = 0; j < cols; ++j) {
        double sum = 0;
        int64_t count = 0;
        for (int32_t r = 0; r < pattern_height; ++r) {
          const size_t at = size_t(i + r) * size_t(map_width) + size_t(j), pat = size_t(r) * size_t(pattern_width);
          const double* mp = map + at;
          const uint8_t* mo = map_ok + at;
          const double* pp = pattern + pat;
          const uint8_t* po = pattern_ok + pat;
          int32_t n = 0;
          for (int32_t c = 0; c < pattern_width; ++c) {
            sum += mp[c] * pp[c];
            n += mo[c] & po[c];
          }
          count += n;
        }
        out[size_t(i) * size_t(cols) + size_t(j)] = count >= min_count ? sum : -1.0;
      }
  }
};

// Differences from a level, 0 where invalid, and validity flags, of a window of a map.
void differences(const datamat* m, const windowInfo& w, int32_t level, std::vector<double>& d,
                 std::vector<uint8_t>& ok) {
  size_t k = 0;
  for (int32_t r = 0; r < w.height; ++r) {
    const int32_t* row = mt_data_elem(m, w.x, int16_t(w.y + r));
    for (int32_t c = 0; c < w.width; ++c, ++k) {
      ok[k] = row[c] < kNoDataMin;
      d[k] = ok[k] ? double(row[c]) - level : 0.0;
    }
  }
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
  differences(m, *search, pv_map.valley, map_d, map_ok);
  differences(pattern, pw, pv_pattern.valley, pat_d, pat_ok);
  const auto valid = [](const std::vector<uint8_t>& ok) { return std::find(ok.begin(), ok.end(), 0) == ok.end(); };
  Scores body{map_d.data(), map_ok.data(), pat_d.data(), pat_ok.data(), search->width, pw.width, pw.height,
              cols, min_count, scores.data(), valid(map_ok) && valid(pat_ok)};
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
