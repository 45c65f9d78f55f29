#include "analysis/texture/statistics/surface_area_volume.h"

#include <algorithm>
#include <cmath>

#include "analysis/kernels/work_records.h"
#include "analysis/texture/statistics/histogram.h"
#include "core/errors.h"
#include "core/map/matrix_arith.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace {
// From this many points the surface area is summed in bands of rows on the shared workers.
constexpr int64_t kThreadedAreaPoints = int64_t(1) << 18;
}  // namespace

int mt_surface_area_ratio(const datamat* m, const windowInfo* window, double p, double* ratio) {
  *ratio = HUGE_VAL;
  if (p == 0) return ERR_LATERAL_RES_UNKNOWN;
  const windowInfo& w = window ? *window : m->window;
  if (!wn_inside(&w, &m->window)) return ERR_IMPROPER_WINDOW;
  if (w.height <= 1) return ERR_NOT_ENOUGH_DATA;
  auto row_of = [&](int32_t r) {
    return m->matrix + int64_t(w.y - m->window.y + r) * m->window.width + (w.x - m->window.x);
  };
  const double p2 = p * p, p4 = p2 * p2;
  // Each row of squares summed on its own and the rows' sums added in row order: the same total
  // on any number of threads (bands of rows on the shared workers for a large window).
  const int32_t rows = w.height - 1;
  WorkArray<double> row_sum{static_cast<size_t>(rows)};
  WorkArray<int64_t> row_triangles{static_cast<size_t>(rows)};
  if (!row_sum.p || !row_triangles.p) return ERR_NO_MEM;
  auto band = [&](int32_t first, int32_t end) {
    for (int32_t j = first; j < end; ++j) {
      const int32_t* const up = row_of(j);
      const int32_t* const down = row_of(j + 1);
      const int32_t width = w.width;
      double sum = 0;
      int64_t triangles = 0;
      for (int32_t k = 0; k + 1 < width; ++k) {
        if (!dm_valid(up[k]) || !dm_valid(down[k + 1])) continue;
        const double b = up[k], a = down[k + 1];
        if (dm_valid(down[k])) {
          const double c = down[k];
          sum += std::sqrt(((b - c) * (b - c) + (a - c) * (a - c)) * p2 + p4);
          ++triangles;
        }
        if (dm_valid(up[k + 1])) {
          const double e = up[k + 1];
          sum += std::sqrt(((b - e) * (b - e) + (a - e) * (a - e)) * p2 + p4);
          ++triangles;
        }
      }
      row_sum.p[j] = sum;
      row_triangles.p[j] = triangles;
    }
  };
  if (int64_t(rows) * w.width < kThreadedAreaPoints)
    band(0, rows);
  else
    u_parallel_bands(rows, 16, band);
  double sum = 0;
  int64_t triangles = 0;
  for (int32_t j = 0; j < rows; ++j) sum += row_sum.p[j], triangles += row_triangles.p[j];
  if (!triangles) return ERR_NOT_ENOUGH_DATA;
  *ratio = (sum / 2) / (double(triangles) * p2 / 2);
  return 0;
}

int mt_volume_curve(const datamat* m, int32_t max, int32_t min, uint8_t mode, uint8_t percent, rVolumeInfo* info) {
  const int64_t D = int64_t(max) - min;
  if (D < 2) return ERR_CANT_CALCULATE;
  const int32_t N = int32_t(std::min<int64_t>(info->curve.capacity, D + 1));
  if (N < 2) return ERR_CANT_CALCULATE;
  info->curve.count = N;
  WorkArray<int32_t> counts{static_cast<size_t>(N)}, s{static_cast<size_t>(N)};
  if (!counts.p || !s.p) return ERR_NO_MEM;
  int32_t bins = N;
  hi_histo(m, min, max, &bins, counts.p);
  const float f = float(double(D) / (N - 1));
  // s_m over the bins from the highest: the counts above the bin plus twice its own.
  int64_t above = 0;
  for (int32_t k = 0; k < N; ++k) {
    const int32_t g = counts.p[N - 1 - k];
    s.p[k] = int32_t(above + 2 * int64_t(g));
    above += g;
  }
  flt_pnt2* pt = info->curve.items;
  double X;
  if (mode != 1) {
    double x = 0;
    for (int32_t i = 0; i < N; ++i) {
      pt[i] = {float(x), -float(i) * f};
      x += s.p[i];
    }
    X = pt[N - 1].x;
  } else {
    const double H = s.p[N - 1];
    pt[N - 1] = {0.0f, -float(N - 1) * f};
    for (int32_t k = N - 1; k >= 1; --k) pt[k - 1] = {float(pt[k].x + (H - s.p[k])), pt[k].y + f};
    X = pt[0].x;
  }
  // With no volume at all there is nothing to scale by: the curve stays at 0.
  const double scale = percent ? (X != 0 ? 100.0 / X : 0.0) : f;
  for (int32_t i = 0; i < N; ++i) pt[i].x = float(pt[i].x * scale);
  info->total = X * f;
  return 0;
}

int calc_r_volume_info(const datamat* m, uint8_t mode, uint8_t percent, rVolumeInfo* info) {
  int32_t lo, hi;
  int err = mt_min_max(m, &lo, &hi);
  if (err) return err;
  return mt_volume_curve(m, hi, lo, mode, percent, info);
}
