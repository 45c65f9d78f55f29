/*
 * Finds features in a height map by labelling connected groups of valid points and picking one by
 * size, shape or volume. The two searches first copy the window, since they negate, clip or fill
 * heights on the way and the caller's map must stay as it was. The level search keeps the points
 * on one side of a level and compares the areas left; the hole search turns missing points into
 * data so that the same labelling finds gaps. Each relies on find_areas listing the largest area
 * first when it applies an area limit.
 */
#include "analysis/texture/statistics/level_features.h"

#include <cmath>
#include <vector>

#include "analysis/kernels/work_map.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/numeric/numeric_util.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/region/region_ops.h"
#include "core/window.h"

namespace {


// The connected areas of the map's valid points (at least min_area points, 1 for 0), largest first.
int find_areas(const datamat* m, int32_t min_area, SliderRegions* r) {
  if (int err = r->allocate(kNoRegion)) return err;
  return cn_find_regions(m, 1, min_area > 0 ? min_area : 1, &r->list, &r->s);
}

// The region's limits are inclusive, hence the + 1: xmin 3 and xmax 7 make a width of 5.
windowInfo box_of(const regionInfo& r) {
  return windowInfo{r.xmin, r.ymin, int16_t(r.xmax - r.xmin + 1), int16_t(r.ymax - r.ymin + 1)};
}

bool within(const regionInfo& r, int32_t max_width, int32_t max_height) {
  return (max_width <= 0 || r.xmax - r.xmin + 1 <= max_width) && (max_height <= 0 || r.ymax - r.ymin + 1 <= max_height);
}


}  // namespace

// Floods inward from the window's border over the points without the id, then gives the id to
// whatever the flood did not reach. Points holding another id count as points without it, so an
// enclosed area with its own id is overwritten too.
int mt_fill_region_holes(shortmat* map, const windowInfo* win, int16_t id) {
  if (!map || !map->matrix) return ERR_INVALID_PARAM;
  const windowInfo w = win ? *win : map->window;
  if (!wn_inside(&w, &map->window)) return ERR_IMPROPER_WINDOW;
  const int W = w.width, H = w.height;
  if (W < 1 || H < 1) return NO_ERROR;
  auto at = [&](int r, int c) -> int16_t& {
    // Window coordinates are turned into a matrix index: with the window at x = 10 in a map
    // starting at x = 4, column 0 reads matrix column 6.
    return map->matrix[int64_t(r + w.y - map->window.y) * map->window.width + (c + w.x - map->window.x)];
  };
  // The points without the id that the window's edge reaches side by side are outside; the rest
  // are enclosed.
  std::vector<uint8_t> outside(size_t(W) * H, 0);
  std::vector<int32_t> stack;
  auto push = [&](int r, int c) {
    const size_t i = size_t(r) * W + c;
    // Marking a point before it is stacked means it is stacked once at most, so the stack never
    // outgrows the window.
    if (outside[i] || at(r, c) == id) return;
    outside[i] = 1;
    stack.push_back(int32_t(i));
  };
  for (int c = 0; c < W; ++c) push(0, c), push(H - 1, c);
  for (int r = 0; r < H; ++r) push(r, 0), push(r, W - 1);
  while (!stack.empty()) {
    const int32_t i = stack.back();
    stack.pop_back();
    const int r = i / W, c = i % W;
    // Four neighbours only: a ring of id points that touch just by their corners still encloses.
    if (r > 0) push(r - 1, c);
    if (r + 1 < H) push(r + 1, c);
    if (c > 0) push(r, c - 1);
    if (c + 1 < W) push(r, c + 1);
  }
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c)
      if (!outside[size_t(r) * W + c]) at(r, c) = id;
  return NO_ERROR;
}

int fid_find_feature_by_level(const datamat* m, const windowInfo* w, uint8_t raised, int32_t level, double factor,
                              int32_t max_width, int32_t max_height, int32_t min_area, int32_t max_area,
                              windowInfo* out, double* cx, double* cy) {
  // Cleared before the first check, so that every failing return leaves zeros behind.
  if (out) *out = windowInfo{};
  if (cx) *cx = 0;
  if (cy) *cy = 0;
  if (!m || !w) return ERR_INVALID_PARAM;
  const bool given = level != kNoData;
  if ((!given && !(factor > 0)) || min_area < 0 || max_area < 0 || max_width < 0 || max_height < 0 ||
      (max_area > 0 && max_area < min_area))
    return ERR_PARAM_OUT_OF_RANGE;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  SliderWorkMap copy(*w);
  if (int err = dm_alloc_data(&copy.m)) return err;
  if (int err = mt_copy_window(m, w, &copy.m, w)) return err;
  if (!raised) {
    // Negated, the areas at or below the level are searched as areas above it.
    if (given) level = -level;
    // The caller's level is negated with the heights: for level 100 a point at 80 becomes -80,
    // which lies above -100.
    const int64_t n = int64_t(w->width) * w->height;
    for (int64_t i = 0; i < n; ++i)
      if (dm_valid(copy.m.matrix[i])) copy.m.matrix[i] = -copy.m.matrix[i];
  }
  if (!given) {
    // The fit runs on the copy after any negation, so a positive factor moves away from the mean
    // in the searched direction. With mean 50, rms 4 and factor 2 the negated copy gives -50 + 8 =
    // -42, which is 42 in the map's own heights.
    surfInfo piston{};
    double rms = 0;
    if (int err = fi_fit_poly_surf(&copy.m, nullptr, FIT_PISTON, &piston, &rms)) return err;
    level = u_round_half_away<int32_t>(piston.offset + factor * rms);
  }
  if (int err = mt_clip_below(&copy.m, nullptr, level)) return err;
  SliderRegions regions(*w);
  const int32_t least = min_area > 0 ? min_area : 1;
  if (int err = find_areas(&copy.m, least, &regions)) return err;
  const regionList& list = regions.list;
  int32_t first = 0;
  // Areas over the limit all stand at the front of the list: sizes 900, 600, 400 and 50 with a
  // limit of 500 start the search at index 2.
  if (max_area > least) {
    while (first < list.count && list.items[first].npoints > max_area) ++first;
    if (first >= list.count) return ERR_NOT_ENOUGH_DATA;
  }
  int32_t best = -1;
  double best_score = 0;
  for (int32_t i = first; i < list.count; ++i) {
    const regionInfo& r = list.items[i];
    if (!within(r, max_width, max_height)) continue;
    // Each candidate is copied alone into a map of its own box, because a neighbouring area may
    // reach into that box and would add to the volume.
    SliderWorkMap area(box_of(r));
    if (int err = dm_alloc_data(&area.m)) return err;
    mt_fill(&area.m, kNoData);
    if (int err = mt_copy_region_data(&copy.m, nullptr, &regions.s, int16_t(r.region), 1, &area.m)) return err;
    double net, above, below;
    // Measured from one below the level, so points exactly at the level still add to the volume.
    if (int err = mt_volume_up_down(&area.m, nullptr, level - 1, &net, &above, &below)) return err;
    // The first candidate is taken whatever its score; later ones must beat it, so on a tie the
    // area with more points stays.
    if (best < 0 || above > best_score) {
      best = i;
      best_score = above;
    }
  }
  if (best < 0) return ERR_NOT_ENOUGH_DATA;
  const regionInfo& r = list.items[best];
  sizeInfo size{};
  const windowInfo box = box_of(r);
  if (int err = mt_region_size_info(&regions.s, &box, r.region, &size)) return err;
  if (out) *out = box;
  if (cx) *cx = size.centroid_x;
  if (cy) *cy = size.centroid_y;
  return NO_ERROR;
}

// Works in two labelling passes. The first labels the data and fills each area's holes in the
// labels only; the second labels the missing points that remain once the open ground has been made
// data.
int fid_find_region(const datamat* m, const windowInfo* win, uint8_t whole_area, int32_t n, int32_t max_width,
                    int32_t max_height, int32_t min_area, int32_t max_area, windowInfo* out, double* cx, double* cy) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  if (max_width < 0 || max_height < 0 || min_area < 0 || max_area < 0 || (max_area > 0 && max_area < min_area) || n < 1)
    return ERR_PARAM_OUT_OF_RANGE;
  const windowInfo w = win ? *win : m->window;
  if (!wn_inside(&w, &m->window)) return ERR_IMPROPER_WINDOW;
  SliderWorkMap copy(w), holes(w);
  if (int err = dm_alloc_data(&copy.m)) return err;
  if (int err = mt_copy_window(m, &w, &copy.m, &w)) return err;
  {
    SliderRegions areas(w);
    if (int err = find_areas(&copy.m, 1, &areas)) return err;
    if (areas.list.count < 1) return ERR_NOT_ENOUGH_DATA;
    for (int32_t i = 0; i < areas.list.count; ++i) {
      const windowInfo box = box_of(areas.list.items[i]);
      // The holes take the id in the label map while the copy still has no data there, which is
      // how the loop below tells them from open ground. A small area inside a larger one's hole is
      // absorbed first, and its own turn then finds no point with its id and changes nothing.
      if (int err = mt_fill_region_holes(&areas.s, &box, int16_t(areas.list.items[i].region))) return err;
    }
    // Points outside every area (open ground) are made data, so that inverting leaves only the
    // enclosed points without data.
    const int64_t count = int64_t(w.width) * w.height;
    for (int64_t i = 0; i < count; ++i)
      if (areas.s.matrix[i] == kNoRegion) copy.m.matrix[i] = 0x3FFFFFF;
  }
  if (int err = dm_alloc_data(&holes.m)) return err;
  if (int err = mt_bad_point_map(&copy.m, &holes.m)) return err;
  // The limits and n play no part here; one window and one centroid cover all the holes.
  if (whole_area) {
    windowInfo box{};
    sizeInfo size{};
    if (int err = mt_find_data_window(&holes.m, nullptr, &box)) return err;
    if (int err = mt_size_info(&holes.m, nullptr, &size)) return err;
    *out = box;
    *cx = size.centroid_x;
    *cy = size.centroid_y;
    return NO_ERROR;
  }
  SliderRegions found(w);
  if (int err = find_areas(&holes.m, min_area, &found)) return err;
  const regionList& list = found.list;
  if (list.count < 1) return ERR_NOT_ENOUGH_DATA;
  int32_t first = 0;
  while (first < list.count &&
         !((max_area <= 0 || list.items[first].npoints <= max_area) && within(list.items[first], max_width, max_height)))
    ++first;
  if (first >= list.count || first + n - 1 >= list.count) return ERR_NOT_ENOUGH_DATA;
  // n counts on in list order from the first fit: sizes 900, 300 and 200 with max_area 500 and n =
  // 2 give the hole of 200 points.
  const regionInfo& r = list.items[first + n - 1];
  sizeInfo size{};
  const windowInfo box = box_of(r);
  if (int err = mt_region_size_info(&found.s, &box, r.region, &size)) return err;
  *out = box;
  *cx = size.centroid_x;
  *cy = size.centroid_y;
  return NO_ERROR;
}
