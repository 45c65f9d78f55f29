#include "analysis/region_map_functions.h"

#include <cmath>

#include "core/errors.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_loops.h"
#include "core/region/region_ops.h"
#include "core/window.h"

int mt_remove_linear_dependence(datamat* a, const datamat* b) {
  if (!a || !b || !a->matrix || !b->matrix) return ERR_BAD_PARAM;
  mt_loops::Overlap o;
  if (!mt_loops::overlap_of(a->window, b->window, &o)) return ERR_WINDOWS_DISJOINT;
  double n = 0, sb = 0, sbb = 0, sa = 0, sab = 0;
  for (int32_t r = 0; r < o.rows; ++r) {
    const int32_t* ra = a->matrix + o.a_first + int64_t(r) * a->window.width;
    const int32_t* rb = b->matrix + o.b_first + int64_t(r) * b->window.width;
    for (int32_t k = 0; k < o.cols; ++k) {
      if (ra[k] >= kNoDataMin || rb[k] >= kNoDataMin) continue;
      const double x = rb[k], y = ra[k];
      n += 1, sb += x, sbb += x * x, sa += y, sab += x * y;
    }
  }
  const double d = n * sbb - sb * sb;
  if (d == 0) return ERR_NOT_ENOUGH_DATA;
  const double slope = (n * sab - sb * sa) / d;
  const double icpt = (sa * sbb - sab * sb) / d;
  for (int32_t r = 0; r < o.rows; ++r) {
    int32_t* ra = a->matrix + o.a_first + int64_t(r) * a->window.width;
    const int32_t* rb = b->matrix + o.b_first + int64_t(r) * b->window.width;
    for (int32_t k = 0; k < o.cols; ++k) {
      if (ra[k] >= kNoDataMin || rb[k] >= kNoDataMin) continue;
      const double f = slope * rb[k] + icpt;
      const double v = double(ra[k]) - std::trunc(f < 0 ? f - 0.5 : f + 0.5);
      ra[k] = v < double(kNoDataMin) && v >= -2147483648.0 ? int32_t(v) : kNoData;
    }
  }
  return 0;
}

int mt_region_band_stats(const datamat* s, datamat* o, const shortmat* regions, const int16_t* ids, int n_ids,
                         int match, int horizontal, double* mean, double* band1, double* band2, double* band3,
                         double* extent, surfInfo* plane) {
  if (!s || !o || !regions || !o->matrix) return ERR_BAD_PARAM;
  mt_fill(o, kNoData);
  int err = mt_copy_regions_data(s, regions, ids, n_ids, match, o);
  if (err) return err;
  windowInfo w;
  err = mt_find_data_window(o, nullptr, &w);
  if (err) return err;
  if (mean && (err = mt_mean(o, &w, mean)) != 0) return err;
  if (extent) {
    sizeInfo si;
    if ((err = mt_size_info(o, &w, &si)) != 0) return err;
    *extent = horizontal ? si.avg_width : si.avg_height;
  }
  // Three bands of a third of the data window each, from its start; the rest is in no band.
  windowInfo bands[3];
  for (int i = 0; i < 3; ++i) {
    bands[i] = w;
    if (horizontal) {
      const int h = w.height / 3;
      bands[i].y = int16_t(w.y + i * h);
      bands[i].height = int16_t(h);
    } else {
      const int bw = w.width / 3;
      bands[i].x = int16_t(w.x + i * bw);
      bands[i].width = int16_t(bw);
    }
  }
  double* outs[3] = {band1, band2, band3};
  for (int i = 0; i < 3; ++i) {
    if (!outs[i]) continue;
    if (bands[i].width <= 0 || bands[i].height <= 0) return ERR_NOT_ENOUGH_DATA;
    if ((err = mt_mean(o, &bands[i], outs[i])) != 0) return err;
  }
  if (plane) {
    if (bands[2].width <= 0 || bands[2].height <= 0) return ERR_NOT_ENOUGH_DATA;
    if ((err = fi_fit_poly_surf(o, &bands[2], FIT_PLANE, plane, nullptr)) != 0) return err;
  }
  return 0;
}
