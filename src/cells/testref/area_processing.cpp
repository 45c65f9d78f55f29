// The processing of the areas after a division: each area cleaned, one surface fitted on the
// reference (or on the test area without one) taken off every area, the areas' fits and peaks,
// the combined map rebuilt from them, and the angles between the areas.
#include <algorithm>
#include <cmath>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/fits/poly4_surface.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/testref/area_segmentation.h"
#include "cells/testref/segmentation.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/window.h"

namespace {

// The largest hole has no upper bound where it is entered; a hole larger than the area is the
// same as any size, so it is held there.
int32_t largest_hole(int32_t asked, const datamat& m) {
  const int64_t points = int64_t(m.window.width) * m.window.height;
  return asked < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(asked, points));
}

// Trim, outlier clip, offset, holes and area limits of area i (0 R, 1.. T1..).
int clean_area(const SegAreaParams& p, int i, datamat* m) {
  const SegAreaParams::Clean& c = p.clean[i];
  const int32_t side = std::max<int32_t>(m->window.width, m->window.height);
  return seg_process_area(m, std::min(c.trim, side), 0, p.data_fill, largest_hole(p.data_fill_max, *m),
                          i == 0 ? p.ref_offset : p.test_offset, c.sigma_clip, c.fit_type, c.min_area, c.max_area);
}

// The area's data window, the removal taken off and its peak and valley; with the fourth-order
// removal that surface instead, with no fit of the area's own surface and, for a test area, the
// plane of what remains.
int remove_and_fit(const SegAreaParams& p, SegAreas* a, int i, datamat* m, const surfInfo& removal) {
  if (p.removal_key == kRemoveFourthOrder) {
    if (int err = mt_find_data_window(m, nullptr, &a->window[i])) return err;
    if (int err = poly4_surface_remove(m, &a->window[i], &a->poly4)) return err;
    if (i > 0)
      if (int err = fi_fit_poly_surf(m, &a->window[i], FIT_PLANE, &a->plane[i], nullptr)) return err;
    return pv_peakval(m, &a->window[i], &a->pv[i]);
  }
  surfInfo scratch{};
  // R's plane is its own fit before the removal; the test areas keep the plane of what remains.
  return seg_fit_remove_pv(m, &a->window[i], p.clean[i].fit_type, &removal, &a->fit[i],
                           i == 0 ? &scratch : &a->plane[i], &a->pv[i]);
}

// The surface to remove, fitted on m: the removal selection's surface or the fourth-order one.
int fit_removal(const SegAreaParams& p, SegAreas* a, const datamat* m, surfInfo* removal) {
  if (p.removal_key == kRemoveFourthOrder) {
    a->poly4 = poly4Info{};
    return fi_poly4_surface(m, &m->window, &a->poly4);
  }
  return seg_removal_fit(m, &m->window, removal, p.removal_key, p.removal_mode, p.remove_mode_plane);
}

// The valid points of area m inside window w copied into TR.
int copy_into_tr(const datamat* m, const windowInfo& w, datamat* tr) {
  windowInfo both{};
  if (wn_intersect(&w, &tr->window, &both)) return 0;
  return mt_copy_window_valid(m, &both, tr, &both);
}

}  // namespace

int seg_process_areas(const SegAreaParams& p, SegAreas* a) {
  a->removed = surfInfo{};
  a->removed_set = 0;
  a->ref_done = 0;
  a->fits_valid = 0;
  for (int i = 0; i < 6; ++i) {
    a->plane[i] = a->fit[i] = surfInfo{};
    a->pv[i] = peakvalInfo{};
  }
  surfInfo removal{};
  if (a->ref_valid) {
    datamat* r = &a->ref.m;
    if (int err = clean_area(p, 0, r)) return err;
    if (int err = fi_fit_poly_surf(r, &r->window, FIT_PLANE, &a->plane[0], nullptr)) return err;
    a->ref_piston = a->plane[0].offset;
    if (int err = fit_removal(p, a, r, &removal)) return err;
    a->ref_done = 1;
    if (p.removal_key > 0 && p.removal_key != kRemoveFourthOrder) {
      a->removed = removal;
      a->removed_set = 1;
    }
    if (int err = remove_and_fit(p, a, 0, r, removal)) return err;
  }
  if (!a->test_valid[0]) return ERR_NOT_IMPLEMENTED;
  datamat* t1 = &a->test[0].m;
  if (int err = clean_area(p, 1, t1)) return err;
  // Without a reference the test area gives the surface; with the fourth-order removal too, so
  // that the surface taken off is always one fitted in this run.
  if (!a->ref_done)
    if (int err = fit_removal(p, a, t1, &removal)) return err;
  if (int err = remove_and_fit(p, a, 1, t1, removal)) return err;
  for (int n = 1; n < 5; ++n) {
    if (!a->test_valid[n]) continue;
    datamat* t = &a->test[n].m;
    if (int err = clean_area(p, n + 1, t)) return err;
    if (int err = remove_and_fit(p, a, n + 1, t, removal)) return err;
  }

  // TR again, from the processed areas.
  datamat* tr = &a->tr.m;
  mt_fill(tr, kNoData);
  if (a->ref_valid)
    if (int err = copy_into_tr(&a->ref.m, a->window[0], tr)) return err;
  if (int err = copy_into_tr(t1, a->window[1], tr)) return err;
  const int32_t peak_of[6] = {p.ref_peak, p.test_peak[0], p.test_peak[1], p.test_peak[2], p.test_peak[3],
                              p.test_peak[4]};
  for (int i = 2; i < 6; ++i) {
    // A test without a map of its own (not used, or released) answers the test area's window,
    // never one left from an earlier run.
    if (!a->test[i - 1].m.matrix) {
      a->window[i] = a->window[1];
      continue;
    }
    if (!a->test_valid[i - 1] || peak_of[i] < 0) continue;
    // An area that repeats an earlier one's peak holds points TR has already.
    if (std::find(peak_of, peak_of + i, peak_of[i]) != peak_of + i) continue;
    if (int err = copy_into_tr(&a->test[i - 1].m, a->window[i], tr)) return err;
  }
  if (int err = mt_shrink_to_data(tr)) return err;

  // Fits in world orientation: rows grow downward in the maps, upward in the world.
  for (int i = 0; i < 6; ++i) {
    surf_info_flip_y(&a->plane[i], p.y_extent - 1);
    surf_info_flip_y(&a->fit[i], p.y_extent - 1);
  }
  // The angles come from the areas' own surfaces, which the fourth-order removal does not fit.
  a->fits_valid = p.removal_key != kRemoveFourthOrder;
  return 0;
}

void seg_area_angles(const SegAreas& a, double r, double angles[14]) {
  if (!(r > 0.0) || !a.fits_valid) return;
  // Areas R, T1..T4 by index 0..4 and whether each is valid.
  const bool valid[5] = {a.ref_valid != 0, a.test_valid[0] != 0, a.test_valid[1] != 0, a.test_valid[2] != 0,
                         a.test_valid[3] != 0};
  static constexpr int kPairs[7][2] = {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  for (int k = 0; k < 7; ++k) {
    const int i = kPairs[k][0], j = kPairs[k][1];
    if (!valid[i] || !valid[j]) continue;
    const surfInfo &s = a.fit[i], &t = a.fit[j];
    angles[2 * k] = std::atan2(s.x_coef, r) - std::atan2(t.x_coef, r);
    angles[2 * k + 1] = std::atan2(s.y_coef, r) - std::atan2(t.y_coef, r);
  }
}
