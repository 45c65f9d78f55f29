#include "analysis/slider/region_functions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/surf_info_helpers.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_window.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/region/region_ops.h"
#include "core/window.h"

int mt_part_means_stdev(const datamat* m, double* s) {
  shortmat ids;
  dm_init_short(&ids);
  regionList list{0, nullptr};
  datamat part;
  dm_init_data(&part);
  int err = cn_find_regions(m, 1, 1, &list, &ids);
  if (!err && list.count == 0) err = ERR_NOT_ENOUGH_DATA;
  double sum = 0, squares = 0;
  for (int32_t i = 0; !err && i < list.count; ++i) {
    const regionInfo& r = list.items[i];
    const windowInfo box{r.xmin, r.ymin, int16_t(r.xmax - r.xmin + 1), int16_t(r.ymax - r.ymin + 1)};
    double mean = 0;
    if ((err = dm_resize_data(&part, &box, 0)) != 0) break;
    mt_fill(&part, kNoData);
    if ((err = mt_copy_region_data(m, &box, &ids, int16_t(r.region), 1, &part)) != 0 ||
        (err = mt_mean(&part, &box, &mean)) != 0)
      break;
    sum += mean;
    squares += mean * mean;
  }
  if (!err) {
    const double n = list.count;
    *s = list.count == 1 ? DBL_MAX : std::sqrt(std::max(0.0, (n * squares - sum * sum) / ((n - 1) * n)));
  }
  dm_free_data(&part);
  dm_free_short(&ids);
  region_list_empty(&list);
  return err;
}

int mt_region_stats(const datamat* m, const windowInfo* w, double pixel, const surfInfo* fit, double* mean,
                    double* rms, double* tiltX, double* tiltY, double* points) {
  if (!m || !m->matrix) return 0;
  windowInfo win = m->window;
  if (w)
    if (int err = wn_intersect(w, &m->window, &win)) return err;
  if (mean)
    if (int err = mt_mean(m, &win, mean)) return err;
  surfInfo own{};
  const surfInfo* used = nullptr;
  if (rms || tiltX || tiltY) {
    if (fit) {
      used = fit;
    } else {
      double r = 0;
      if (int err = fi_fit_poly_surf(m, &win, 1, &own, &r)) return err;
      used = &own;
    }
    if (tiltX) *tiltX = std::atan2(used->x_coef, pixel);
    if (tiltY) *tiltY = std::atan2(-used->y_coef, pixel);
    if (rms) *rms = used->rms;
  }
  if (points) {
    int32_t n = 0;
    if (used) {
      n = used->npoints;
    } else if (int err = mt_count_valid(m, &win, &n)) {
      return err;
    }
    *points = n;
  }
  return 0;
}

int fi_fit_surf_infos(const datamat* m, surfInfo* plane, surfInfo* sphere, surfInfo* cylinder) {
  windowInfo w{};
  if (mt_find_data_window(m, nullptr, &w) != 0) return ERR_ALL_BAD_DATA;
  allSurfInfo all{};
  if (int err = fi_fit_all_surfs(m, &w, &all)) return err;
  all_surf_info_split(&all, nullptr, plane, sphere, cylinder);
  return 0;
}

namespace {
// The quadratic term's measure over the valid data's length or the nominal one.
int quadric_measure(const datamat* m, double coef, int32_t npoints, double nominal, double res, bool across,
                    double* out) {
  if (npoints == 0) return 0;
  double L = 0;
  if (nominal != 0) {
    L = nominal / res;
  } else {
    windowInfo w{};
    if (int err = mt_find_data_window(m, nullptr, &w)) return err;
    L = across ? w.width : w.height;
  }
  *out = -coef * L * L / 4;
  return 0;
}
}  // namespace

int fi_crown(const datamat* m, const surfInfo* cyl, double nominal, double res, double* crown) {
  return quadric_measure(m, cyl->y2_coef, cyl->npoints, nominal, res, false, crown);
}

int fi_camber(const datamat* m, const surfInfo* cyl, double nominal, double res, double* camber) {
  return quadric_measure(m, cyl->x2_coef, cyl->npoints, nominal, res, true, camber);
}

int fi_rail_crown(const datamat* m, const surfInfo* cyl, double res, double nominal, double* crown, double* rms,
                  double* points) {
  *rms = cyl->rms;
  *points = cyl->npoints;
  return fi_crown(m, cyl, nominal, res, crown);
}

int fi_corner_flatness(const surfInfo* whole, const surfInfo* left, const windowInfo* leftWindow,
                       const surfInfo* right, const windowInfo* rightWindow, int32_t e, double* high, double* low,
                       double* flatness) {
  surfInfo P = *whole, L = *left, R = *right;
  for (surfInfo* f : {&P, &L, &R}) surf_info_flip_y(f, e);
  int16_t corners[2][8];
  wn_corners(leftWindow, corners[0]);
  wn_corners(rightWindow, corners[1]);
  int32_t hi = 0, lo = 0;
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < 4; ++k) {
      const int32_t x = corners[side][2 * k], y = corners[side][2 * k + 1];
      int32_t rail = 0, plane = 0;
      if (int err = mt_fit_value_at(side ? &R : &L, x, y, &rail)) return err;
      if (int err = mt_fit_value_at(&P, x, y, &plane)) return err;
      hi = std::max(hi, rail - plane);
      lo = std::min(lo, rail - plane);
    }
  *high = hi;
  *low = lo;
  *flatness = double(hi) - double(lo);
  return 0;
}
