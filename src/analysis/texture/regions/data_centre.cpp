/*
 * Finds centres and radii of the data in a map, or of the holes in it, by several methods.
 * mt_find_center picks the method and can first reduce the map to its largest region. The centroid
 * and hole functions reduce their question to a map of valid points and let mt_size_info measure
 * it, while the circle methods start from the centre of the data and refine it. Input maps are
 * const, so filling and inverting are done on temporary copies that their owners release.
 */
#include "analysis/texture/regions/data_centre.h"

#include "analysis/kernels/point_circles.h"
#include "analysis/texture/regions/enclosed_fill.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_fill.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/numeric/flood_fill.h"
#include "core/record_owner.h"
#include "core/region/hole_fill.h"
#include "core/region/region_ops.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

// A region map with its list, released on every path.
struct TempRegions {
  // Initialised at construction, so the destructor can free the map even when no region search has
  // run.
  shortmat map;
  regionList list{0, nullptr};
  TempRegions() { dm_init_short(&map); }
  ~TempRegions() {
    dm_free_short(&map);
    region_list_empty(&list);
  }
};

// Keeps only the largest connected region of the map in `part`.
int largest_region(const datamat* m, TempRegions& regions, DataOwner& part) {
  int err = cn_find_regions(m, 1, 1, &regions.list, &regions.map);
  if (err) return err;
  if (regions.list.count == 0) return ERR_NOT_ENOUGH_DATA;
  err = part.alloc(m->window, kNoData);
  if (err) return err;
  // The copy takes the first entry of the list, so it relies on the search listing the largest
  // region first.
  return mt_copy_region_data(m, nullptr, &regions.map, int16_t(regions.list.items[0].region), 1, &part.m);
}

}  // namespace

int mt_find_center(const datamat* m, double* x, double* y, double* radius, int32_t method, int32_t largest) {
  if (!m || !x || !y || !radius) return ERR_INVALID_PARAM;
  *radius = 0;
  // The two rim methods are accepted only together with the reduction to the largest region.
  if ((method == CENTER_INNER_RIM || method == CENTER_OUTER_EDGE) && largest != 1) return ERR_INVALID_PARAM;
  // The region map is made by the region search, and only when the largest region is wanted.
  TempRegions regions;
  int err = 0;
  DataOwner part;
  // d points either to the caller's map or into part, so part must live as long as d is used.
  const datamat* d = m;
  if (largest == 1) {
    if ((err = largest_region(m, regions, part))) return err;
    d = &part.m;
  }
  sizeInfo si;
  double r = 0;
  switch (method) {
    case CENTER_DATA_WINDOW:
      return mt_data_center(d, x, y);
    case CENTER_ENCLOSING_CIRCLE:
      // x and y go into the circle search holding the data centre and come out as the circle's
      // centre.
      if ((err = mt_data_center(d, x, y))) return err;
      err = mt_min_enclosing_circle(d, nullptr, x, y, &r);
      *radius = r;
      return err;
    case CENTER_CENTROID:
    case CENTER_FILLED_CENTROID:
      err = method == CENTER_CENTROID ? mt_size_info(d, nullptr, &si) : mt_filled_centroid(d, &si);
      if (err) return err;
      *x = si.centroid_x;
      *y = si.centroid_y;
      return 0;
    case CENTER_INNER_RIM:
      if ((err = mt_data_center(d, x, y))) return err;
      if ((err = mt_fit_boundary_circle(d, nullptr, x, y, &r))) return err;
      // On this error x and y already hold the fitted centre, while the radius is still 0.
      if (r < 1) return ERR_CANT_CALC_INNER_RADIUS;
      *radius = r;
      return 0;
    case CENTER_OUTER_EDGE:
      if ((err = mt_edge_circle(d, x, y, &r))) return err;
      if (r < 1) return ERR_CANT_CALC_OUTER_RADIUS;
      *radius = r;
      return 0;
    default:
      return 0;
  }
}

int mt_filled_centroid(const datamat* m, sizeInfo* out) {
  if (!m || !m->matrix || !out) return ERR_INVALID_PARAM;
  // The holes are filled in a copy, so their area weighs in the centroid while the caller's map
  // keeps its gaps.
  DataOwner filled;
  int err = dm_clone(m, &filled.m);
  if (!err) err = mt_mask_fill_holes(&filled.m);
  if (!err) err = mt_size_info(&filled.m, nullptr, out);
  return err;
}

int mt_edge_circle(const datamat* m, double* cx, double* cy, double* radius) {
  if (!cx || !cy || !radius) return ERR_INVALID_PARAM;
  *cx = *cy = *radius = -1.0;
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  const windowInfo& mw = m->window;
  // The frame adds 2 to each size, and 32765 + 2 = 32767 is the largest value an int16_t holds.
  if (mw.width > 32765 || mw.height > 32765) return ERR_PARAM_OUT_OF_RANGE;
  // A margin of no data on every side, so that the area around the part always exists.
  DataOwner framed;
  const windowInfo fw = {int16_t(mw.x - 1), int16_t(mw.y - 1), int16_t(mw.width + 2), int16_t(mw.height + 2)};
  int err = framed.alloc(fw, kNoData);
  if (err) return err;
  for (int y = 0; y < mw.height; ++y) {
    const int32_t* s = m->matrix + int64_t(y) * mw.width;
    // Row y and column 0 of the map land on row y + 1 and column 1 of the frame.
    int32_t* d = framed.m.matrix + int64_t(y + 1) * fw.width + 1;
    for (int x = 0; x < mw.width; ++x) d[x] = s[x];
  }
  double x0, y0;
  // The starting centre must be taken before the inversion below, after which the valid points are
  // the surroundings instead of the part.
  if ((err = mt_data_center(&framed.m, &x0, &y0))) return err;
  // The filled part becomes the hole and the area around it the data whose rim is traced.
  if ((err = mt_mask_fill_holes(&framed.m))) return err;
  if ((err = mt_bad_point_map(&framed.m, &framed.m))) return err;
  double r = -1.0;
  // The outputs stay at -1 unless this fit succeeds, since it works on local values.
  if ((err = mt_fit_boundary_circle(&framed.m, nullptr, &x0, &y0, &r))) return err;
  *cx = x0;
  *cy = y0;
  *radius = r;
  return 0;
}

namespace {

// Passed through the flood fill's untyped pointer to both callbacks; all rows and columns are
// relative to the window.
struct HoleFill {
  const int32_t* const* data;  // the map's rows over the window
  int32_t** result;            // the result's rows
};

// A point joins the hole if the map has no value there and it is not marked yet. The marks in the
// result thus also serve as the record of visited points.
int hole_member(void*, uint8_t**, int x, int y, void* c, void*) {
  const HoleFill* h = static_cast<const HoleFill*>(c);
  return !dm_valid(h->data[y][x]) && !dm_valid(h->result[y][x]);
}

void hole_mark(void*, uint8_t**, int x, int y, void* c, void*) { static_cast<HoleFill*>(c)->result[y][x] = 1; }

}  // namespace

int mt_hole_centroid_at(const datamat* m, const windowInfo* w, int32_t x, int32_t y, sizeInfo* out) {
  if (!m || !m->matrix || !out) return ERR_INVALID_PARAM;
  if (w && !wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  const windowInfo area = w ? *w : m->window;
  DataOwner result, filled;
  int err = result.alloc(area, kNoData);
  if (!err) err = dm_clone(m, &filled.m);
  if (!err) err = mt_mask_fill_holes(&filled.m);
  if (err) return err;
  if (x < area.x || x > wn_right(area) || y < area.y || y > wn_bottom(area)) return ERR_POINT_OUT_OF_WINDOW;
  const windowInfo& mw = m->window;
  const int64_t at = int64_t(y - mw.y) * mw.width + (x - mw.x);
  // The two tests together leave only enclosed holes: a point still empty after filling lies
  // outside the part, and a point valid in the original map lies on data.
  if (!dm_valid(filled.m.matrix[at])) return ERR_POINT_OFF_OF_PART;
  if (dm_valid(m->matrix[at])) return ERR_CENTRIOD_ON_DATA;
  // Row tables of the map and the result over the window.
  const size_t rows_bytes = size_t(area.height) * sizeof(int32_t*);
  // One block holds both row tables, the map's in the first area.height entries and the result's
  // after them.
  int32_t** rows = static_cast<int32_t**>(dm_alloc(2 * rows_bytes));
  if (!rows) return ERR_NO_MEM;
  mt_get_data_rows(m, &area, rows);
  mt_get_data_rows(&result.m, nullptr, rows + area.height);
  HoleFill h{rows, rows + area.height};
  // The fill works from 0, so with a window starting at column 10 the point x = 14 becomes sx = 4.
  const int sx = x - area.x, sy = y - area.y;
  h.result[sy][sx] = 1;
  const windowInfo bounds = {0, 0, area.width, area.height};
  err = u_flood_fill(sx, sy, nullptr, nullptr, &h, nullptr, hole_member, hole_mark, &bounds);
  // The table is freed before the error is looked at, so both outcomes release it. The marks are
  // in the result's own matrix and remain.
  dm_free(rows);
  if (err) return err;
  return mt_size_info(&result.m, nullptr, out);
}

int mt_mask_hole_info(const datamat* m, const mask* mk, sizeInfo* out) {
  if (!m || !m->matrix || !mk || !mk->matrix || !out) return ERR_INVALID_PARAM;
  if (wn_compare(&m->window, &mk->window) == WN_DISJOINT) return ERR_IMPROPER_WINDOW;
  windowInfo inside, area;
  // The search is narrowed to the part of the mask that is set, then to its overlap with the map,
  // so each index below is valid in both.
  int err = mt_find_mask_window(mk, nullptr, &inside);
  if (err) return err;
  if ((err = wn_intersect(&inside, &m->window, &area))) return err;
  DataOwner holes;
  if ((err = holes.alloc(area, kNoData))) return err;
  const windowInfo& mw = m->window;
  for (int y = area.y; y <= wn_bottom(area); ++y) {
    const int32_t* src = m->matrix + int64_t(y - mw.y) * mw.width;
    int32_t* dst = holes.m.matrix + int64_t(y - area.y) * area.width;
    // A point counts when the mask has one of its bits set there and the map has no value. No
    // connection is required, so separate holes are measured together as one set. The source index
    // is relative to the map, the target index to the overlap.
    for (int x = area.x; x <= wn_right(area); ++x)
      if ((*mt_mask_elem(mk, int16_t(x), int16_t(y)) & mk->bits) && !dm_valid(src[x - mw.x])) dst[x - area.x] = 1;
  }
  return mt_size_info(&holes.m, nullptr, out);
}
