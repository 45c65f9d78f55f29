/*
 * Turns a slider height map into a map of region codes by peeling a working copy: a stage finds
 * its points, writes their code and takes them out of the copy, so the next stage sees only what
 * is left. The order is cavity, taper step, lopoff band, pads, and swapping stages changes which
 * code a point gets. The skew angle is measured once, before the cavity stage, and steers the cut
 * line that rw_edge_row_line lays along the first data row.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/kernels/rail_edges.h"
#include "analysis/slider/slider_regions.h"
#include "analysis/kernels/work_map.h"
#include "core/errors.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/numeric/numeric_util.h"
#include "core/phase_connect/phase_connect.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"
#include "core/window.h"

namespace {

using namespace slider_code;


}  // namespace

// Writes one row index per column, relative to the map's first row, for a sloped line set inward
// from the first (side 0) or last data row. The line pivots at the mean column of the valid points
// in that row. rows must hold window.width entries; the values are not clamped and can fall
// outside the map.
int rw_edge_row_line(const datamat* m, int32_t* rows, int32_t offset, double slope, int side) {
  windowInfo d{};
  if (int err = mt_find_data_window(m, nullptr, &d)) return err;
  if (d.width < 1) return ERR_ALL_BAD_DATA;
  // The data window is in absolute pixels while the matrix starts at the map's own first row,
  // hence the subtraction.
  const int32_t r = (side == 0 ? d.y : d.y + d.height - 1) - m->window.y;
  const int32_t o = std::max(offset, 0);
  const int32_t* row = m->matrix + int64_t(r) * m->window.width;
  double sum = 0;
  int32_t n = 0;
  for (int32_t k = 0; k < m->window.width; ++k)
    if (dm_valid(row[k])) sum += k, ++n;
  if (!n) return ERR_ALL_BAD_DATA;
  const double g = -std::trunc(sum / n);
  for (int32_t k = 0; k < m->window.width; ++k) {
    // The offset counts the edge row itself: with r = 0, o = 10, slope 0.01 and the pivot at
    // column 50, column 50 gets row 9 and column 150 gets 0 - 1 + 10 - 1 = 8.
    const double v = side == 0 ? r - (k + g) * slope + o - 1 : r - (k + g) * slope - o + 1;
    rows[k] = u_round_half_away<int32_t>(v);
  }
  return NO_ERROR;
}

// Shrinks data in place and clears regions before the first stage, so an error part way leaves the
// codes marked up to then. angle is the negated slope of the bottom edge.
int rw_aab2_regions(datamat* data, shortmat* regions, int32_t cut, int32_t hogout, int32_t omega, double* angle) {
  if (int err = mt_shrink_to_data(data)) return err;
  mt_fill_short(regions, 0);
  const windowInfo dw = data->window;
  const int h = dw.height, w = dw.width;
  const int skip = int(0.75 * h + 0.5);
  const windowInfo step = slider_window(dw.x, dw.y + skip, w, h - skip);
  SliderWorkMap r;
  if (int err = dm_clone(data, &r.m)) return err;
  std::vector<int32_t> line(static_cast<size_t>(w));
  double slope = 0;
  {
    SliderWorkMap bottom;
    if (int err = dm_clone(data, &bottom.m)) return err;
    if (int err = rw_find_edge_line(&bottom.m, line.data(), 0.3, 2, 1, &slope)) return err;
  }
  *angle = -slope;
  const int o = std::min(hogout, int(0.9 * w));

  // The cavity: the low part of the middle of the slider, levelled by its robust plane.
  SliderWorkMap c;
  if (int err = dm_clone(data, &c.m)) return err;
  if (int err = u_fit_remove(&c.m, 4, nullptr)) return err;
  // The cavity level is a height above the robust plane, so the pads are cut at it on the levelled
  // heights too: on the raw heights the cut would follow the slider's tilt and offset.
  SliderWorkMap levelled;
  if (int err = dm_clone(&c.m, &levelled.m)) return err;
  const windowInfo middle = slider_window(dw.x + w / 3, dw.y + h / 3, w / 3, h / 3);
  int32_t level = 0;
  // At least half of the middle window must hold data: 600 points for 40 by 30 pixels. Otherwise
  // the whole stage is skipped, including the height cut of the pads.
  bool cavity = slider_count(&c.m, &middle) * 2 >= int32_t(middle.width) * middle.height;
  if (!cavity) tb_printf("NO HOGOUT AREA FOUND\n");
  if (cavity) {
    int32_t p90 = 0, other = 0;
    double mean = 0;
    if (int err = mt_percentile_heights(&c.m, nullptr, 10, &p90, 20, &other, 1)) return err;
    if (int err = mt_mean(&c.m, &middle, &mean)) return err;
    // The level lies halfway between p90 and the mean of the middle: 1000 and -200 give 1000 -
    // 1200 / 2 = 400.
    level = p90 - (p90 - int32_t(mean)) / 2;
    if (int err = mt_clip_above(&c.m, nullptr, level)) return err;
    if (int err = cn_reconnect(&c.m, nullptr, slider_count(&c.m) / 10)) return err;
    // q becomes the marked cavity, cut at the line and trimmed; c keeps the wider extent that is
    // taken out of r.
    SliderWorkMap q;
    if (int err = dm_clone(&c.m, &q.m)) return err;
    if (cut > 0) {
      std::vector<int32_t> l(static_cast<size_t>(w));
      if (int err = rw_edge_row_line(&q.m, l.data(), cut, *angle, 0)) return err;
      mt_invalidate_past_edge(&q.m, l.data(), 1);
    }
    SliderRegions found(q.m.window);
    if (int err = found.allocate(kNoRegion)) return err;
    if (int err = cn_find_regions_min7(&q.m, 1, &found.list, &found.s)) return err;
    for (int32_t i = 0; i < found.list.count; ++i) {
      const regionInfo& g = found.list.items[i];
      const windowInfo box = slider_window(g.xmin, g.ymin, g.xmax - g.xmin + 1, g.ymax - g.ymin + 1);
      // The test uses the bounding box, so a region that merely surrounds the middle is kept as
      // cavity too.
      if (wn_compare(&box, &middle) != WN_DISJOINT) continue;
      if (int err = mt_invalidate_region(&q.m, &found.s, g.region, 1)) return err;
      if (int err = mt_invalidate_region(&c.m, &found.s, g.region, 1)) return err;
    }
    if (int err = mt_trim_data_outer(&q.m, nullptr, 3)) return err;
    if (slider_count(&q.m) > 0)
      if (int err = mt_mark_data_in_region_map(&q.m, nullptr, regions, kCavity)) return err;
    // c is not trimmed, so the rim trimmed from q leaves r as well and stays without a code
    // instead of joining a pad.
    if (int err = mt_invalidate_where_valid(&r.m, &c.m)) return err;
    if (int err = mt_clip_below(&levelled.m, nullptr, level)) return err;
    if (int err = mt_invalidate_where_invalid(&r.m, &levelled.m)) return err;
  }

  if (int err = cn_reconnect(&r.m, nullptr, slider_count(&r.m) / 10)) return err;
  // omega and the taper percentiles are measured from this new plane, fitted without the cavity.
  if (int err = u_fit_remove(&r.m, 4, nullptr)) return err;
  if (omega != kNoData)
    if (int err = mt_clip_below(&r.m, nullptr, omega)) return err;

  // The taper step: the low points of the last quarter.
  int32_t p60 = 0, p5 = 0;
  if (int err = mt_percentile_heights(&r.m, nullptr, 40, &p60, 5, &p5, 1)) return err;
  {
    SliderWorkMap s;
    if (int err = slider_part_of(&r.m, step, &s.m)) return err;
    if (int err = mt_clip_above(&s.m, nullptr, p60 - (p60 - p5) / 2)) return err;
    // Removal comes before trimming; the other way round the trimmed rim would stay in r and could
    // be coded as pad.
    if (int err = mt_invalidate_where_valid(&r.m, &s.m)) return err;
    if (int err = mt_trim_data_outer(&s.m, nullptr, 3)) return err;
    if (slider_count(&s.m) > 0)
      if (int err = mt_mark_data_in_region_map(&s.m, nullptr, regions, kCenterTaper)) return err;
  }
  if (int err = cn_reconnect(&r.m, nullptr, slider_count(&r.m) / 20)) return err;

  // The lopoff band: the rows up to the cut line along the skew, halved.
  const windowInfo rw = r.m.window;
  if (cut > 0) {
    std::vector<int32_t> l(static_cast<size_t>(rw.width));
    if (int err = rw_edge_row_line(&r.m, l.data(), cut, *angle, 0)) return err;
    // The line is straight, so its largest row is at one of its two ends.
    const int bh = std::min<int>(std::max(l.front(), l.back()), rw.height);
    if (bh > 0) {
      SliderWorkMap b;
      if (int err = slider_part_of(&r.m, slider_window(rw.x, rw.y, rw.width, bh), &b.m)) return err;
      mt_invalidate_by_edge(&b.m, l.data(), 0, 0);
      const windowInfo bw = b.m.window;
      const windowInfo left = slider_window(bw.x, bw.y, bw.width / 2, bw.height);
      const windowInfo right = slider_window(bw.x + bw.width / 2, bw.y, bw.width - bw.width / 2, bw.height);
      if (slider_count(&b.m, &left) > 0)
        if (int err = mt_mark_data_in_region_map(&b.m, &left, regions, kLeftLopoff)) return err;
      if (slider_count(&b.m, &right) > 0)
        if (int err = mt_mark_data_in_region_map(&b.m, &right, regions, kRightLopoff)) return err;
    }
    mt_invalidate_past_edge(&r.m, l.data(), 1);
  }

  // The pads beside the hogout band.
  const int m = rw.width;
  // With m = 100 and o = 30 the left pad takes columns 0 to 34 and the right one 65 to 99; the 30
  // columns between get no pad code.
  const windowInfo left = slider_window(rw.x, rw.y, m / 2 - o / 2, rw.height);
  const windowInfo right = slider_window(rw.x + m / 2 + o / 2, rw.y, m - (m / 2 + o / 2), rw.height);
  for (const auto& [pad, code] : {std::pair<windowInfo, int16_t>{left, kLeftAbs}, {right, kRightAbs}})
    if (pad.width > 0 && slider_count(&r.m, &pad) > 0)
      if (int err = mt_mark_data_in_region_map(&r.m, &pad, regions, code)) return err;
  return NO_ERROR;
}
