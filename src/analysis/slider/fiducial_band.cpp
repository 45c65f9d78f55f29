/*
 * Copies the window out of the map, levels the copy, blanks each point outside the height bounds
 * and lets the region finder group what remains. The regions are then tried in list order and the
 * first within the upper limits supplies the box and centroid. The caller's map is only read,
 * since levelling and blanking both act on the copy.
 */
#include "analysis/slider/fiducial_band.h"

#include <cmath>

#include "analysis/kernels/work_map.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/phase_connect/phase_connect.h"
#include "core/result_records.h"
#include "core/window.h"

int fid_find_band(const datamat* m, const windowInfo* w, int32_t low, int32_t high, int32_t max_width,
                  int32_t max_height, int32_t min_area, int32_t max_area, windowInfo* out, double* cx, double* cy) {
  if (out) *out = windowInfo{};
  if (cx) *cx = 0;
  if (cy) *cy = 0;
  if (!m || !m->matrix || !w) return ERR_INVALID_PARAM;
  if (min_area < 0 || max_area < 0 || max_width < 0 || max_height < 0 || (max_area > 0 && max_area < min_area))
    return ERR_PARAM_OUT_OF_RANGE;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  SliderWorkMap copy(*w);
  if (int err = dm_alloc_data(&copy.m)) return err;
  if (int err = mt_copy_window(m, w, &copy.m, w)) return err;
  // The plane is fitted before blanking, so it includes the feature's own points, and low and high
  // are measured from that plane.
  surfInfo plane{};
  if (int err = u_fit_remove(&copy.m, FIT_PLANE, &plane)) return err;
  const bool openLow = !dm_valid(low), openHigh = !dm_valid(high);
  const int64_t n = int64_t(w->width) * w->height;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t v = copy.m.matrix[i];
    // Both bounds are inclusive: with low 5 and high 9, heights 5 and 9 stay and 10 is blanked.
    if (dm_valid(v) && ((!openLow && v < low) || (!openHigh && v > high))) copy.m.matrix[i] = kNoData;
  }
  SliderRegions regions(*w);
  if (int err = regions.allocate(kNoRegion)) return err;
  if (int err = cn_find_regions(&copy.m, 1, min_area > 0 ? min_area : 1, &regions.list, &regions.s)) return err;
  const regionList& list = regions.list;
  for (int32_t i = 0; i < list.count; ++i) {
    const regionInfo& r = list.items[i];
    // The extents are inclusive, so columns 10 to 14 give width 5, which still passes a max_width
    // of 5.
    const int32_t width = r.xmax - r.xmin + 1, height = r.ymax - r.ymin + 1;
    if ((max_area > 0 && r.npoints > max_area) || (max_width > 0 && width > max_width) ||
        (max_height > 0 && height > max_height))
      continue;
    const windowInfo box{r.xmin, r.ymin, int16_t(width), int16_t(height)};
    sizeInfo size{};
    if (int err = mt_region_size_info(&regions.s, &box, r.region, &size)) return err;
    // Written only after the last call that can fail, which keeps the outputs zero on every error
    // return.
    if (out) *out = box;
    if (cx) *cx = size.centroid_x;
    if (cy) *cy = size.centroid_y;
    return NO_ERROR;
  }
  return ERR_NOT_ENOUGH_DATA;
}
