/*
 * Measures pole and rail geometry on height maps, with a region map whose ids select the points or
 * with an intensity map beside the heights. Most measurements copy the points they need into work
 * maps, then level or measure the copies, so the source heights stay as they are. rw_pole_gap
 * differs in that it also erases the row it finds from the caller's pole map.
 * rw_trim_wall_angle_composite first builds a surface out of three regions and then hands it to
 * rw_trim_wall_angle.
 */
#include "analysis/slider/trim_measurements.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/kernels/work_map.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/texture/fits/zernike_surface.h"
#include "analysis/texture/maps/slope_maps.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

int region_copy(const datamat* m, const shortmat* regions, int16_t id, const windowInfo& w, SliderWorkMap* out) {
  return slider_region_copy(m, regions, w, {id}, &out->m);
}

// The pole's mean above the plane of one region over the given window.
int mean_above(const datamat* m, const datamat* pole, const shortmat* regions, int16_t id, const windowInfo& w,
               double* mean) {
  SliderWorkMap ref, clone;
  surfInfo plane{};
  if (int err = region_copy(m, regions, id, w, &ref)) return err;
  if (int err = fi_fit_poly_surf(&ref.m, nullptr, 1, &plane, nullptr)) return err;
  if (int err = dm_clone(pole, &clone.m)) return err;
  // The plane comes from the reference region but is taken off over the pole's whole window, so it
  // is extended to wherever the pole lies. The clone keeps the pole's own heights for the next
  // reference.
  if (int err = mt_subtract_fit(&clone.m, &clone.m.window, &plane, -2147483640, 2147483640)) return err;
  return mt_mean(&clone.m, nullptr, mean);
}

}  // namespace

// Gives dst the window w, clears it to no data and then copies in the points of one id after
// another. A point of w with none of the ids stays without data, so later fits and means see the
// chosen regions alone.
int slider_region_copy(const datamat* src, const shortmat* regions, const windowInfo& w,
                       std::initializer_list<int16_t> ids, datamat* dst) {
  if (int err = dm_resize_data(dst, &w, 1)) return err;
  mt_fill(dst, kNoData);
  for (int16_t id : ids)
    if (int err = mt_copy_region_data(src, nullptr, regions, id, 1, dst)) return err;
  return 0;
}

int rw_trim_glass_references(const datamat* m, const datamat* pole, const shortmat* regions, double* to_etched,
                             double* to_unetched) {
  windowInfo g1{}, g3{};
  if (int err = mt_find_region_window(regions, nullptr, 1, 1, &g1)) return err;
  // Region 1 keeps its columns but takes the pole's rows, so its plane is fitted beside the pole:
  // a pole on rows 40 to 59 sets y = 40 and height = 20. Region 3 below keeps its own window.
  g1.y = pole->window.y;
  g1.height = pole->window.height;
  if (int err = mean_above(m, pole, regions, 1, g1, to_unetched)) return err;
  if (int err = mt_find_region_window(regions, nullptr, 3, 1, &g3)) return err;
  return mean_above(m, pole, regions, 3, g3, to_etched);
}

// Averages the angles, in radians, of the ten largest neighbour slopes in w. With fewer valid
// slopes the mean runs over those there are, and with none the angle stays 0 without an error.
int rw_trim_wall_angle(const datamat* m, const windowInfo* w, int32_t pixel, double* angle) {
  *angle = 0;
  if (pixel < 1) return ERR_LATERAL_RES_UNKNOWN;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  SliderWorkMap data, steps;
  if (data.alloc(*w) || steps.alloc(*w)) return ERR_NO_MEM;
  // The slopes are taken on a copy cut to w, so points beyond w cannot contribute to them.
  if (int err = mt_copy_window(m, w, &data.m, w)) return err;
  if (int err = mt_max_neighbour_slope(&data.m, &steps.m)) return err;
  std::vector<int64_t> slopes;
  for (int64_t i = 0, n = int64_t(w->width) * w->height; i < n; ++i)
    if (dm_valid(steps.m.matrix[i])) slopes.push_back(steps.m.matrix[i]);
  const size_t k = std::min<size_t>(10, slopes.size());
  // Just the k largest need to be in order, which saves sorting the whole list.
  std::partial_sort(slopes.begin(), slopes.begin() + long(k), slopes.end(), std::greater<int64_t>());
  double sum = 0;
  // The angles are averaged, not the slopes. A slope value of 400 with pixel 100 gives atan2(400,
  // 400), about 0.785.
  for (size_t i = 0; i < k; ++i) sum += std::atan2(double(slopes[i]), 4.0 * pixel);
  *angle = k ? sum / double(k) : 0;
  return NO_ERROR;
}

// Compares region 2 with region 4: offsets of their centroids and top rows, their height
// difference, and the width of both together near the top and the bottom. The results are filled
// in as they are found, so an error leaves the earlier ones set and the rest at their defaults.
int rw_poles_geometry(const datamat* m, const shortmat* regions, polesGeometry* out) {
  *out = polesGeometry{};
  windowInfo w2{}, w4{};
  SliderWorkMap a2, a4, both;
  sizeInfo s2{}, s4{};
  double m2 = 0, m4 = 0, med4 = 0;
  if (int err = mt_find_region_window(regions, nullptr, 2, 1, &w2)) return err;
  if (int err = region_copy(m, regions, 2, w2, &a2)) return err;
  if (int err = mt_size_info(&a2.m, nullptr, &s2)) return err;
  if (int err = mt_mean(&a2.m, nullptr, &m2)) return err;
  if (int err = mt_find_region_window(regions, nullptr, 4, 1, &w4)) return err;
  if (int err = region_copy(m, regions, 4, w4, &a4)) return err;
  if (int err = mt_size_info(&a4.m, nullptr, &s4)) return err;
  // The two differences run in opposite directions: centroids (50, 20) for region 2 and (48, 35)
  // for region 4 give align_x = 2 and align_y = 15.
  out->align_x = s2.centroid_x - s4.centroid_x;
  out->align_y = s4.centroid_y - s2.centroid_y;
  out->top_offset = w2.y - w4.y;
  if (int err = mt_mean(&a4.m, nullptr, &m4)) return err;
  out->mill_depth = m2 - m4;
  if (int err = mt_median(&a4.m, nullptr, 1, &med4)) return err;
  // Region 2 still enters with its mean; the median replaces the mean of region 4 alone.
  out->mill_depth_median = m2 - med4;
  windowInfo v{};
  wn_union(&w4, &w2, &v);
  both.m.window = v;
  if (int err = dm_alloc_data(&both.m)) return err;
  mt_fill(&both.m, kNoData);
  const int16_t ids[2] = {4, 2};
  if (int err = mt_copy_regions_data(m, regions, ids, 2, 1, &both.m)) return err;
  const int third = v.height / 3;
  const windowInfo top{v.x, v.y, v.width, int16_t(third)};
  // The bottom band takes the rows left over by the division: a height of 10 gives a top band of 3
  // rows and a bottom band of 4.
  const windowInfo bottom{v.x, int16_t(v.y + 2 * third), v.width, int16_t(v.height - 2 * third)};
  windowInfo d{};
  // A band without data is no error here and leaves its width at the default.
  if (third > 0 && mt_find_data_window(&both.m, &top, &d) == 0) out->top_width = d.width;
  if (bottom.height > 0 && mt_find_data_window(&both.m, &bottom, &d) == 0) out->bottom_width = d.width;
  return NO_ERROR;
}

int rw_abs_roughness(const datamat* m, const datamat* intensity, const windowInfo* band, double* rms) {
  *rms = 0;
  if (!wn_inside(band, &intensity->window) || !wn_inside(band, &m->window) ||
      !wn_inside(&m->window, &intensity->window)) {
    *rms = DBL_MAX;
    return ERR_IMPROPER_WINDOW;
  }
  SliderWorkMap p(*band), q(*band);
  // Collecting the steps in one lambda gives their errors a single exit, where rms becomes the
  // largest double instead of a leftover 0.
  auto run = [&]() -> int {
    if (int err = dm_alloc_data(&p.m)) return err;
    if (int err = dm_alloc_data(&q.m)) return err;
    if (int err = mt_extract(intensity, &p.m)) return err;
    if (int err = mt_extract(m, &q.m)) return err;
    if (int err = u_fit_remove(&p.m, 3, nullptr)) return err;
    int32_t upper = 0, lower = 0;
    if (int err = mt_percentile_heights(&p.m, nullptr, 10, &upper, 10, &lower, 1)) return err;
    // The limit is half the spread of the two heights, not their midpoint: upper 60 and lower -40
    // give 50.
    if (int err = mt_clip_above(&p.m, nullptr, (upper - lower) / 2)) return err;
    // The intensity and height maps meet in this step alone, so the intensity has to be levelled
    // and clipped before it.
    if (int err = mt_invalidate_where_valid(&q.m, &p.m)) return err;
    if (int err = cn_reconnect(&q.m, nullptr, 2)) return err;
    // Fitted after the points have been dropped and the map reconnected, so the removed surface
    // follows what the rms is taken over.
    if (int err = u_fit_remove(&q.m, 3, nullptr)) return err;
    return mt_rms(&q.m, nullptr, rms);
  };
  const int err = run();
  if (err) *rms = DBL_MAX;
  return err;
}

// Lays regions 4 and 2 over region 3, with their holes filled, and measures the wall angle on the
// result. The angle is first written by rw_trim_wall_angle, so an earlier error leaves it
// untouched.
int rw_trim_wall_angle_composite(const datamat* m, const shortmat* regions, const windowInfo* w, int32_t pixel,
                                 double* angle) {
  windowInfo w3{}, w4{}, w2{}, v{};
  if (int err = mt_find_region_window(regions, nullptr, 3, 1, &w3)) return err;
  if (int err = mt_find_region_window(regions, nullptr, 4, 1, &w4)) return err;
  if (int err = mt_find_region_window(regions, nullptr, 2, 1, &w2)) return err;
  const windowInfo* three[3] = {&w3, &w4, &w2};
  // The work maps span the union, so that the windows of all three regions fit inside them.
  if (int err = wn_union_n(three, 3, &v)) return err;
  SliderWorkMap p, q;
  if (int err = region_copy(m, regions, 3, v, &p)) return err;
  if (int err = mt_fill_data_holes(&p.m, -1)) return err;
  // The order matters where the two windows overlap, since region 2 is copied last.
  for (const auto& [id, win] : {std::pair<int16_t, windowInfo>{4, w4}, std::pair<int16_t, windowInfo>{2, w2}}) {
    dm_free_data(&q.m);
    if (int err = region_copy(m, regions, id, v, &q)) return err;
    if (int err = mt_fill_data_holes(&q.m, -1)) return err;
    if (int err = mt_copy_window(&q.m, &win, &p.m, &win)) return err;
  }
  return rw_trim_wall_angle(&p.m, w, pixel, angle);
}

// Looks for the row of the pole with the lowest mean intensity, reports its place and width, and
// clears it in the pole map. The search runs on copies, so the pole is unchanged until the row is
// known.
int rw_pole_gap(datamat* pole, const datamat* intensity, poleGapInfo* out) {
  if (!wn_inside(&pole->window, &intensity->window)) return ERR_IMPROPER_WINDOW;
  SliderWorkMap p, q(pole->window);
  if (int err = dm_clone(pole, &p.m)) return err;
  *out = poleGapInfo{-1, 0, 0};
  if (int err = dm_alloc_data(&q.m)) return err;
  if (int err = mt_extract(intensity, &q.m)) return err;
  mt_fill_single_holes(&q.m);
  zerngenInfo gen{};
  if (int err = zernike_fit(&q.m, nullptr, -1, -1, 1, 9, nullptr, &gen, nullptr)) return err;
  zernike_surface(&q.m, &gen, 1);
  if (int err = mt_invalidate_where_invalid(&q.m, &p.m)) return err;
  windowInfo d{};
  if (int err = mt_find_data_window(&p.m, nullptr, &d)) return err;
  sizeInfo size{};
  if (int err = mt_size_info(&p.m, &d, &size)) return err;
  // Row and column indexes from here on count from the corner of d, not from the map's.
  std::vector<int32_t*> pr(size_t(d.height)), qr(size_t(d.height));
  mt_get_data_rows(&p.m, &d, pr.data());
  mt_get_data_rows(&q.m, &d, qr.data());
  double best = 3.4028234663852886e38;
  int bestRow = -1, first = -1, last = -1;
  // Three rows at either end are left out, so data less than 7 rows high yields no row.
  for (int r = 3; r < d.height - 3; ++r) {
    int64_t sum = 0;
    int n = 0, f = -1, l = -1;
    for (int c = 0; c < d.width; ++c)
      if (dm_valid(pr[size_t(r)][c]) && dm_valid(qr[size_t(r)][c])) {
        sum += qr[size_t(r)][c];
        ++n;
        if (f < 0) f = c;
        l = c;
      }
    // More than 5 points must be valid in both maps; of rows with equal means the first is kept.
    if (n > 5 && double(sum) / n < best) {
      best = double(sum) / n;
      bestRow = r;
      first = f;
      last = l;
      // Counts from the first to the last valid column, gaps included: columns 4 and 20 give 17.
      out->track_width = l - f + 1;
    }
  }
  // Finding no row is not an error; the pole keeps its data.
  if (bestRow < 0) return NO_ERROR;
  // The centroid is first brought to d's row count: centroid 62, d.y = 40 and bestRow = 25 give
  // -3.
  out->alignment = (size.centroid_y - d.y) - bestRow;
  const windowInfo gapRow{int16_t(d.x + first), int16_t(d.y + bestRow), int16_t(last - first + 1), 1};
  if (int err = mt_fill_window(pole, &gapRow, kNoData)) return err;
  const windowInfo bandRows{d.x, int16_t(d.y + bestRow - 1), d.width, 3};
  // Measured on the clone, so the row just cleared in the pole still counts. The three rows lie
  // inside d because the search kept away from its ends.
  return mt_rms(&p.m, &bandRows, &out->band_rms);
}
