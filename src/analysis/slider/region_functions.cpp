/*
 * Computes statistics, shape measures and cleaned or levelled data for the regions of a height
 * map. The measures read the map or finished fits and write through pointers, while the cleaning
 * functions change the caller's maps in place. Cleaning decides on working copies, which may be
 * levelled or clipped freely, and carries back only which points became invalid. Levelling fits
 * one plane to the joined rails and subtracts it from the maps involved. Errors come back as
 * non-zero codes, and local maps are released on the way out.
 */
#include "analysis/slider/region_functions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/surf_info_helpers.h"
#include "core/errors.h"
#include "core/fit/outlier_clip.h"
#include "core/hooks.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_trim.h"
#include "core/map/spike_removal.h"
#include "core/region/mask_apply.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/map/data_window.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/region/region_ops.h"
#include "core/window.h"

// Sample standard deviation of the region means, a region counting once whatever its size. Means 1
// and 3 give sum 4 and squares 10, so (2 * 10 - 16) / (1 * 2) = 2 and s is about 1.41. A single
// region has no spread and gives DBL_MAX; on an error s is not written.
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
    // The buffer is reused from region to region and the box can hold points of other regions, so
    // it is blanked before the copy.
    mt_fill(&part, kNoData);
    if ((err = mt_copy_region_data(m, &box, &ids, int16_t(r.region), 1, &part)) != 0 ||
        (err = mt_mean(&part, &box, &mean)) != 0)
      break;
    sum += mean;
    squares += mean * mean;
  }
  if (!err) {
    // Rounding can push the numerator slightly below zero when the means are nearly equal; the max
    // keeps the root from giving NaN.
    const double n = list.count;
    *s = list.count == 1 ? DBL_MAX : std::sqrt(std::max(0.0, (n * squares - sum * sum) / ((n - 1) * n)));
  }
  dm_free_data(&part);
  dm_free_short(&ids);
  region_list_empty(&list);
  return err;
}

// Null outputs are skipped, and a map without data returns 0 with the outputs untouched. A given
// fit supplies rms, tilts and points as they stand, without being refitted to w, while the mean
// still comes from the window. An error in a later step leaves earlier outputs already written.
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
    // The coefficient is height per column, so it is set against the pixel size: equal values give
    // pi/4. The y tilt has its sign reversed.
    if (tiltX) *tiltX = std::atan2(used->x_coef, pixel);
    if (tiltY) *tiltY = std::atan2(-used->y_coef, pixel);
    if (rms) *rms = used->rms;
  }
  if (points) {
    // used is set only when rms or a tilt was asked for; with points alone, even a given fit is
    // ignored and the valid points are counted.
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

// The outputs are written only after the joint fit succeeds. A failure to find the data window is
// reported as ERR_ALL_BAD_DATA, whatever its own code was.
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
  // A fit without points returns success and leaves out as the caller set it, so the caller should
  // initialise it.
  if (npoints == 0) return 0;
  double L = 0;
  // L is in points, as the coefficient is. The term changes by coef * (L / 2)^2 from the middle to
  // either end, hence the division by 4: coef -0.001 over 100 points gives +2.5, positive when the
  // middle is higher.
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

// res and nominal come in the opposite order to fi_crown. Both are doubles, so a mix-up would
// compile silently.
int fi_rail_crown(const datamat* m, const surfInfo* cyl, double res, double nominal, double* crown, double* rms,
                  double* points) {
  *rms = cyl->rms;
  *points = cyl->npoints;
  return fi_crown(m, cyl, nominal, res, crown);
}

int fi_corner_flatness(const surfInfo* whole, const surfInfo* left, const windowInfo* leftWindow,
                       const surfInfo* right, const windowInfo* rightWindow, int32_t e, double* high, double* low,
                       double* flatness) {
  // The flip works in place, so it is done on copies; all three fits take the same e to stay
  // comparable.
  surfInfo P = *whole, L = *left, R = *right;
  for (surfInfo* f : {&P, &L, &R}) surf_info_flip_y(f, e);
  int16_t corners[2][8];
  wn_corners(leftWindow, corners[0]);
  wn_corners(rightWindow, corners[1]);
  // Starting at 0 keeps high from going below 0 and low from going above it: differences from 3 to
  // 7 give high 7, low 0 and flatness 7.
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

// ---- cleaning and levelling

namespace {

// Frees the map when the scope ends, which the early returns below rely on. Copying is barred
// because two owners would free the same matrix.
struct Owned {
  datamat m;
  Owned() { dm_init_data(&m); }
  ~Owned() { dm_free_data(&m); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

}  // namespace

// Clips outliers on a levelled copy and then invalidates the same points in m, whose remaining
// heights stay as they were. An error return comes before that last step and leaves m unchanged.
int mt_sigma_filter(datamat* m, int32_t type, int32_t trim, double clip, int32_t passes) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  Owned copy;
  if (int err = dm_clone(m, &copy.m)) return err;
  surfInfo fit{};
  if (trim <= 0) {
    // Type 4 is tried first; the caller's type is used only if that fit fails.
    if (u_fit_remove(&copy.m, 4, &fit) != 0)
      if (int err = u_fit_remove(&copy.m, type, &fit)) return err;
  } else {
    // The fit comes from trimmed data so that edge points do not bend it, but it is subtracted
    // from the full copy. Points trimmed here are therefore not lost from m. The second fit
    // supplies the rms for the first pass.
    Owned trimmed;
    if (int err = dm_clone(m, &trimmed.m)) return err;
    if (int err = mt_trim_data(&trimmed.m, nullptr, trim)) return err;
    double rms = 0;
    if (int err = fi_fit_poly_surf(&trimmed.m, nullptr, type, &fit, &rms)) return err;
    if (int err = mt_subtract_fit(&copy.m, &copy.m.window, &fit, 0, 0)) return err;
    if (int err = fi_fit_poly_surf(&copy.m, nullptr, type, &fit, &rms)) return err;
  }
  for (int32_t pass = 0; pass < passes; ++pass) {
    // The first pass uses the fit made above; later ones refit what the clip left, so the limits
    // follow the new rms. With clip 3 and rms 10.4 the limits are -31 and 31, cut to whole
    // numbers.
    if (pass > 0)
      if (int err = u_fit_remove(&copy.m, type, &fit)) return err;
    if (clip > 0) {
      const double r = fit.rms;
      (void)mt_clip_range(&copy.m, nullptr, int32_t(-clip * r), int32_t(clip * r));
    }
  }
  (void)mt_invalidate_where_invalid(m, &copy.m);
  return 0;
}

// left, right and centre must come in with their matrices allocated, since their windows decide
// what is copied; one without a matrix is skipped, but at least one rail is needed. whole is
// released first, even when the parameters are then refused.
int mt_remove_abs_plane(datamat* slider, const shortmat* regions, datamat* whole, datamat* left, datamat* right,
                        datamat* centre, const AbsPlaneSettings& s) {
  dm_free_data(whole);
  if ((!left || !left->matrix) && (!right || !right->matrix)) return ERR_INVALID_PARAM;
  auto rail = [&](datamat* r, int16_t id) -> int {
    if (!r || !r->matrix) return 0;
    mt_fill(r, kNoData);
    if (int err = mt_copy_region_data(slider, nullptr, regions, id, 2, r)) return err;
    if (s.trim > 0)
      if (int err = mt_trim_data(r, nullptr, s.trim)) return err;
    if (s.clip > 0)
      if (int err = mt_sigma_filter(r, s.type, 2, s.clip, s.passes)) return err;
    // Runs last, so that the area limit applies to what the trim and the clip have left.
    if (s.minArea > 0)
      if (int err = cn_reconnect(r, nullptr, s.minArea)) return err;
    return 0;
  };
  if (int err = rail(left, 130)) return err;
  if (int err = rail(right, 144)) return err;
  const bool hasCentre = centre && centre->matrix;
  if (hasCentre) {
    mt_fill(centre, kNoData);
    if (int err = mt_copy_region_data(slider, nullptr, regions, 136, 2, centre)) return err;
    if (s.centreTrim > 0)
      if (int err = mt_trim_data(centre, nullptr, s.trim)) return err;
    if (s.centreClip > 0)
      if (int err = mt_clip_outliers(centre, nullptr, s.centreClip, 1, 1, s.passes)) return err;
    if (s.minArea > 0)
      if (int err = cn_reconnect(centre, nullptr, s.minArea)) return err;
  }
  // The check at the top guarantees at least one entry. The centre takes part in the window and
  // the fit only when includesCentre is 1.
  const windowInfo* parts[3];
  int n = 0;
  for (datamat* r : {left, right})
    if (r && r->matrix) parts[n++] = &r->window;
  if (hasCentre && s.includesCentre == 1) parts[n++] = &centre->window;
  windowInfo w{};
  if (n == 1) {
    w = *parts[0];
  } else if (int err = wn_union_n(parts, n, &w)) {
    return err;
  }
  if (int err = dm_resize_data(whole, &w, 0)) return err;
  mt_fill(whole, kNoData);
  if (left && left->matrix)
    if (int err = mt_insert(left, whole)) return err;
  if (right && right->matrix)
    if (int err = mt_insert_valid(right, whole)) return err;
  if (hasCentre && s.includesCentre == 1)
    if (int err = mt_insert_valid(centre, whole)) return err;
  surfInfo plane{};
  double rms = 0;
  if (int err = fi_fit_poly_surf(whole, nullptr, 1, &plane, &rms)) return err;
  // The same plane comes off every map that has data, the centre included even if it took no part
  // in the fit. An error midway leaves the earlier maps already levelled.
  for (datamat* target : {slider, whole, left, right, centre})
    if (target && target->matrix)
      if (int err = mt_subtract_fit(target, &target->window, &plane, 0, 0)) return err;
  return 0;
}

// Cleans the regions one by one: a band of high values in q sets the mean and spread, and kept is
// filtered by them. The regions are found once, before m changes. After an error, regions already
// done stay cleaned.
int mt_clean_pad(datamat* m) {
  shortmat ids;
  dm_init_short(&ids);
  regionList list{0, nullptr};
  int err = cn_find_regions(m, 1, 1, &list, &ids);
  if (!err && list.count == 0) err = ERR_NOT_ENOUGH_DATA;
  for (int32_t i = 0; !err && i < list.count; ++i) {
    const regionInfo& r = list.items[i];
    const windowInfo box{r.xmin, r.ymin, int16_t(r.xmax - r.xmin + 1), int16_t(r.ymax - r.ymin + 1)};
    Owned q, kept;
    q.m.window = kept.m.window = box;
    if ((err = dm_alloc_data(&q.m)) || (err = dm_alloc_data(&kept.m))) break;
    mt_fill(&q.m, kNoData);
    mt_fill(&kept.m, kNoData);
    if ((err = mt_copy_region_data(m, &box, &ids, int16_t(r.region), 1, &q.m)) ||
        (err = mt_copy_region_data(m, &box, &ids, int16_t(r.region), 1, &kept.m)))
      break;
    int32_t* sorted = nullptr;
    int32_t n = 0;
    if ((err = mt_sorted_valid_values(&q.m, nullptr, 1, &sorted, &n))) break;
    // Picks from the ascending values: with n = 10, 0.85 gives index 7 and 0.67 index 5. With n =
    // 1 the index would be -1, which the clamp raises to 0.
    auto at = [&](double f) { return sorted[std::clamp(int32_t(f * n) - 1, 0, n - 1)]; };
    const int32_t h1 = at(0.85), h2 = at(0.67);
    dm_free(sorted);
    // Equal bounds would keep one value, give an rms of 0 and so clean every other point off the
    // pad: the values are then kept whole.
    if (h2 < h1) (void)mt_clip_range(&q.m, nullptr, h2, h1);
    double mean = 0, rq = 0;
    if ((err = mt_mean(&q.m, nullptr, &mean)) || (err = mt_rq(&q.m, nullptr, &rq))) break;
    (void)mt_clip_below(&kept.m, nullptr, int32_t(mean - 6 * rq));
    (void)mt_remove_spikes(&kept.m, int32_t(6 * rq));
    // The part's points that the copy lost go from the map.
    for (int32_t y = 0; y < box.height; ++y)
      for (int32_t x = 0; x < box.width; ++x) {
        // The map and the id matrix can have different windows, so each needs its own offset.
        const int32_t mx = box.x + x - m->window.x, my = box.y + y - m->window.y;
        const int32_t ix = box.x + x - ids.window.x, iy = box.y + y - ids.window.y;
        // Boxes of different regions can overlap, and kept holds no-data at the other region's
        // points; without this test they would be wiped from m.
        if (ids.matrix[iy * ids.window.width + ix] != r.region) continue;
        if (kept.m.matrix[y * box.width + x] >= kNoDataMin) m->matrix[my * m->window.width + mx] = kNoData;
      }
  }
  dm_free_short(&ids);
  region_list_empty(&list);
  return err;
}
