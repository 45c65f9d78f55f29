/*
 * Codes the cavity, taper, lopoff, cross bar and ABS pads of a slider height map, with the slider
 * type and the mode arguments choosing which stages run. The stages share W, a levelled copy of
 * the data: points that a stage claims are usually taken out of W, so the order of the stages
 * decides who gets a disputed point. The pads are found last, on derivative maps instead of
 * heights, and the centre pad depends on where the side pads were marked. Running out of data in
 * the pad stages ends the work with success and keeps the codes marked so far.
 */
#include <algorithm>
#include <vector>

#include "analysis/kernels/rail_edges.h"
#include "analysis/matrix_filter.h"
#include "analysis/slider/fiducial.h"
#include "analysis/slider/slider_regions.h"
#include "analysis/kernels/work_map.h"
#include "analysis/texture/profiles/edge_probe.h"
#include "core/errors.h"
#include "core/fit/mode_plane.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_trim.h"
#include "core/phase_connect/phase_connect.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"
#include "core/window.h"

namespace {

using namespace slider_code;

// These two types can have a cross bar in the middle of the last third: the taper search blanks
// that area, and the bar gets its own code before the pads are sought.
bool aab_type(int t) { return t == 3 || t == 12; }

// The part of window a inside window b (empty when they do not meet).
windowInfo meet(const windowInfo& a, const windowInfo& b) {
  windowInfo o{};
  if (wn_intersect(&a, &b, &o)) return windowInfo{};
  return o;
}

// A per-column line of map `from` (rows from its first row) for the columns and rows of map `to`;
// columns of `to` outside `from` take the nearest column's row.
std::vector<int32_t> line_on(const std::vector<int32_t>& line, const windowInfo& from, const windowInfo& to) {
  // Example: with from at (10, 5) and to at (12, 3), column 0 of to reads entry 2 of the line, and
  // a row of 7 there becomes 7 + 5 - 3 = 9. from must be at least one column wide, or the clamp
  // has no valid range.
  std::vector<int32_t> out(static_cast<size_t>(to.width));
  for (int32_t k = 0; k < to.width; ++k) {
    const int32_t j = std::clamp<int32_t>(to.x + k - from.x, 0, from.width - 1);
    out[size_t(k)] = line[size_t(j)] + (from.y - to.y);
  }
  return out;
}

// The main band of the derivative map of order F (method 3, else 1) of m, with m clipped to it
// into n.
int derivative_in_band(const datamat* m, datamat* n, int order, double factor) {
  if (int err = dm_resize_data(n, &m->window, 1)) return err;
  int32_t lo = 0, hi = 0;
  // Method 1 is the fallback when method 3 answers an error; only the error of the second try
  // reaches the caller. n ends up holding derivative values, so its use to the callers is where it
  // still has points.
  if (mt_derivative_band(m, n, order, 3, 3, factor, &lo, &hi))
    if (int err = mt_derivative_band(m, n, order, 1, 3, factor, &lo, &hi)) return err;
  if (int err = mt_clip_above(n, nullptr, hi)) return err;
  return mt_clip_below(n, nullptr, lo);
}

}  // namespace

// Shrinks data in place, checks the lengths against the shrunk height, and only then clears
// regions, so a refused parameter leaves the old codes standing but data already shrunk. A later
// error can leave regions partly marked. angle is written after the taper stage, because it is
// measured on what that stage leaves.
int rw_aab_prox_regions(datamat* data, shortmat* regions, int32_t cut, int taper_cut, int taper_mode,
                        int32_t taper_loc, int32_t prox_len, int type, int32_t hogout, double* angle, bool filter,
                        int prox_filter, int mode_g, bool overlap, int trim_passes, double min_abs_area,
                        int32_t omega) {
  if (!data || !regions || !regions->matrix) return ERR_INVALID_PARAM;
  if (int err = mt_shrink_to_data(data)) return err;
  const windowInfo dw = data->window;
  const int h = dw.height, w = dw.width;
  if (taper_mode != 0 && taper_loc >= h) return ERR_RW_INVALID_TAPER_LOC;
  if (prox_len >= h) return ERR_RW_INVALID_PROX_LEN;
  // Modes 2 and 3 need an explicit taper row beyond the proximity rows. Mode 1 also accepts 0 or
  // less, which later selects two thirds of the height.
  if ((taper_mode == 2 || taper_mode == 3) && !(taper_loc > 0 && prox_len < taper_loc))
    return ERR_RW_INVALID_TAPER_LOC;
  // For the values 0 to 3, prox_filter holds two switches: an odd value selects the first
  // derivative instead of the second, and 2 or 3 also applies the derivative band to the centre
  // pad.
  const bool slope = prox_filter == 1 || prox_filter == 3;
  const int order = slope ? 1 : 2;
  const bool proximity_slope = type == 8 && slope;

  mt_fill_short(regions, 0);
  SliderWorkMap W, T;
  if (int err = dm_clone(data, &W.m)) return err;
  if (int err = u_fit_remove(&W.m, 4, nullptr)) return err;
  // The divisor sets the default smallest area of a pad piece: of 1200 points, 3 asks for 400 and
  // 4 for 300.
  const int divisor = proximity_slope ? 3 : 4;

  // The cavity: the low part joined to the middle of the slider.
  if (hogout > 0) {
    SliderWorkMap C;
    if (int err = dm_clone(&W.m, &C.m)) return err;
    const windowInfo central = slider_window(dw.x + w / 3, dw.y + h / 6, w / 3, 4 * (h / 6));
    // More than half of the central window must hold data; otherwise W goes on unchanged and no
    // cavity is coded.
    if (slider_count(&C.m, &central) * 2 > int32_t(central.width) * central.height) {
      int32_t a = 0, other = 0;
      double mean = 0;
      const bool step = taper_mode == 3;
      if (int err = mt_percentile_heights(&C.m, nullptr, step ? 10 : 30, &a, step ? 10 : 20, &other, 1)) return err;
      if (int err = mt_mean(&C.m, step ? &central : nullptr, &mean)) return err;
      // The limit lies two thirds of the way from the percentile height to the mean: a = 900 and a
      // mean of 0 give 900 - 1800 / 3 = 300.
      const int32_t X = a + 2 * (int32_t(mean) - a) / 3;
      if (int err = mt_clip_above(&C.m, nullptr, X)) return err;
      // A failed shrink counts as having no cavity and is not passed on as an error; W has not
      // been touched yet.
      if (!mt_shrink_to_data(&C.m)) {
        SliderRegions found(C.m.window);
        if (int err = found.allocate(kNoRegion)) return err;
        if (int err = cn_find_regions_min7(&C.m, 1, &found.list, &found.s)) return err;
        for (int32_t i = 0; i < found.list.count; ++i) {
          const regionInfo& g = found.list.items[i];
          const windowInfo box = slider_window(g.xmin, g.ymin, g.xmax - g.xmin + 1, g.ymax - g.ymin + 1);
          if (wn_compare(&box, &central) == WN_DISJOINT)
            if (int err = mt_invalidate_region(&C.m, &found.s, g.region, 1)) return err;
        }
        // W loses the cavity before C is trimmed, so the trimmed rim gets no cavity code and
        // cannot turn into pad either.
        if (int err = mt_invalidate_where_valid(&W.m, &C.m)) return err;
        if (mode_g == 2) {
          // X may be reused here because C was cloned from W after levelling, so both share one
          // height reference.
          if (int err = mt_clip_below(&W.m, nullptr, X)) return err;
          if (trim_passes >= 1)
            if (int err = mt_trim_data_outer(&W.m, nullptr, trim_passes)) return err;
        }
        if (int err = cn_reconnect(&W.m, nullptr, 10)) return err;
        if (!step)
          if (int err = mt_trim_data_outer(&C.m, nullptr, 4)) return err;
        if (slider_count(&C.m) > 0)
          if (int err = mt_mark_data_in_region_map(&C.m, nullptr, regions, kCavity)) return err;
      }
    }
  }
  // An omega of kNoData or more switches this cut off.
  if (omega < kNoData)
    if (int err = mt_clip_below(&W.m, nullptr, omega)) return err;

  // The taper at the leading edge; P holds its row per column of T's window.
  std::vector<int32_t> P;
  if (taper_mode == 1 || taper_mode == 2) {
    if (int err = dm_clone(&W.m, &T.m)) return err;
    if (int err = mt_shrink_to_data(&T.m)) return err;
    if (aab_type(type)) {
      // With w = 100, hogout = 30 and h = 120 this blanks columns 35 to 64 of the rows from 80 on,
      // so the cross bar cannot disturb the line search. It is blanked in T only; W keeps it.
      const windowInfo band = meet(slider_window(dw.x + (w - hogout) / 2, dw.y + 2 * (h / 3), hogout, h / 3), T.m.window);
      if (band.width > 0 && band.height > 0)
        if (int err = mt_fill_window(&T.m, &band, kNoData)) return err;
    }
    const windowInfo tw = T.m.window;
    P.assign(size_t(tw.width), 0);
    if (taper_mode == 1) {
      const int skip = taper_loc >= 1 ? taper_loc : int(tw.height * 2.0 / 3 + 0.5);
      if (skip >= tw.height) return ERR_RW_INVALID_TAPER_LOC;
      const windowInfo search = slider_window(tw.x, tw.y + skip, tw.width, tw.height - skip);
      double s = 0;
      if (int err = rw_find_taper_line(&T.m, &search, 0, &s, P.data(), 1, taper_cut, 9)) return err;
      // The line comes back relative to the search window; adding skip makes it relative to T's
      // first row, as the edge calls and line_on expect.
      for (int32_t& p : P) p += skip;
      mt_invalidate_past_edge(&T.m, P.data(), 1);
      if (int err = cn_reconnect(&T.m, nullptr, slider_count(&T.m) / 10)) return err;
    } else {
      SliderWorkMap edge;
      if (int err = dm_clone(&T.m, &edge.m)) return err;
      std::vector<int32_t> rows(static_cast<size_t>(tw.width));
      double s = 0;
      // Only the slope is used from this search, which runs on a clone so that T keeps its points.
      // The line itself is put in P by the next call.
      if (int err = rw_find_edge_line(&edge.m, rows.data(), 0.3, 2, 1, &s)) return err;
      if (int err = rw_trim_beyond_edge(&T.m, -s, P.data(), taper_loc)) return err;
      mt_invalidate_past_edge(&T.m, P.data(), 1);
    }
  } else if (taper_mode == 3) {
    const windowInfo ww = W.m.window;
    const int skip = taper_loc >= 1 ? taper_loc : int(h * 2.0 / 3 + 0.5);
    if (skip >= ww.height) return ERR_RW_INVALID_TAPER_LOC;
    if (int err = slider_part_of(&W.m, slider_window(ww.x, ww.y + skip, ww.width, ww.height - skip), &T.m))
      return err;
    int32_t a = 0, b = 0;
    if (int err = mt_percentile_heights(&W.m, nullptr, 40, &a, 5, &b, 1)) return err;
    // The limit is halfway between the two percentile heights: a = 80 and b = -40 give 80 - 120 /
    // 2 = 20.
    if (int err = mt_clip_above(&T.m, nullptr, a - (a - b) / 2)) return err;
    if (int err = cn_reconnect(&T.m, nullptr, slider_count(&T.m) / 10)) return err;
    // The whole step leaves W before T is trimmed, so the trimmed rim is not left over for the
    // pads.
    if (int err = mt_invalidate_where_valid(&W.m, &T.m)) return err;
    if (int err = mt_trim_data_outer(&T.m, nullptr, 1)) return err;
  }
  if (taper_mode >= 1 && taper_mode <= 3 && slider_count(&T.m) > 0) {
    const windowInfo tw = T.m.window;
    const int n = type == 13 ? 3 : 2, part = tw.width / n;
    // The second part is the centre when there are three parts and the right side when there are
    // two; the third entry is read only for three.
    const int16_t codes[3] = {kLeftTaper, n == 3 ? kCenterTaper : kRightTaper, kRightTaper};
    for (int k = 0; k < n; ++k) {
      const windowInfo p = slider_window(tw.x + k * part, tw.y, part, tw.height);
      if (part > 0 && slider_count(&T.m, &p) > 0)
        if (int err = mt_mark_data_in_region_map(&T.m, &p, regions, codes[k])) return err;
    }
  }
  if (taper_mode == 1 || taper_mode == 2) {
    // T was shrunk on its own, so its window can differ from W's and the line must be shifted
    // before use. The last argument is 0 here and 1 for T: the two maps keep opposite sides of the
    // same line.
    const std::vector<int32_t> onW = line_on(P, T.m.window, W.m.window);
    mt_invalidate_past_edge(&W.m, onW.data(), 0);
  }

  // The slider's angle from the bottom edge of what is left.
  {
    SliderWorkMap edge;
    if (int err = dm_clone(&W.m, &edge.m)) return err;
    std::vector<int32_t> rows(static_cast<size_t>(W.m.window.width));
    double s = 0;
    if (int err = rw_find_edge_line(&edge.m, rows.data(), 0.3, 2, 1, &s)) return err;
    *angle = -s;
  }

  const windowInfo ww = W.m.window;
  if (cut > 0) {
    std::vector<int32_t> L(static_cast<size_t>(ww.width));
    if (int err = rw_edge_row_line(&W.m, L.data(), cut, *angle, 0)) return err;
    // The larger end of the straight line is its lowest row in the image, so the band reaches far
    // enough for either direction of skew.
    const int bh = std::min<int>(std::max(L.front(), L.back()), ww.height);
    if (bh > 0) {
      SliderWorkMap B;
      if (int err = slider_part_of(&W.m, slider_window(ww.x, ww.y, ww.width, bh), &B.m)) return err;
      mt_invalidate_by_edge(&B.m, L.data(), 0, 0);
      const windowInfo bw = B.m.window;
      bool cut_rows = true;
      if (prox_len > 0) {
        // The centre lopoff: the largest region in the middle third of the band.
        const windowInfo third = slider_window(bw.x + bw.width / 3, bw.y, bw.width / 3, bw.height);
        SliderWorkMap mid;
        if (int err = slider_part_of(&B.m, third, &mid.m)) return err;
        SliderRegions found(third);
        if (int err = found.allocate(kNoRegion)) return err;
        if (int err = cn_find_regions_min7(&mid.m, 1, &found.list, &found.s)) return err;
        // Without a centre lopoff the rows stay in W and remain available to the pad stages.
        cut_rows = found.list.count > 0;
        if (cut_rows)
          if (int err = mt_put_region_code(&found.s, int16_t(found.list.items[0].region), regions, kCenterLopoff, 1))
            return err;
      } else {
        const windowInfo left = slider_window(bw.x, bw.y, bw.width / 2, bw.height);
        const windowInfo right = slider_window(bw.x + bw.width / 2, bw.y, bw.width - bw.width / 2, bw.height);
        if (slider_count(&B.m, &left) > 0)
          if (int err = mt_mark_data_in_region_map(&B.m, &left, regions, kLeftLopoff)) return err;
        if (slider_count(&B.m, &right) > 0)
          if (int err = mt_mark_data_in_region_map(&B.m, &right, regions, kRightLopoff)) return err;
      }
      if (cut_rows) mt_invalidate_past_edge(&W.m, L.data(), 1);
    } else if (prox_len <= 0) {
      // An empty band still cuts W along the line, but only when there are no proximity rows to
      // preserve.
      mt_invalidate_past_edge(&W.m, L.data(), 1);
    }
  }

  // The ABS windows, below the proximity rows unless they overlap.
  const int m = ww.width;
  // Type 13 leaves a gap for the centre: m = 103 gives 40 columns on each side and 23 between. The
  // other types split in half, 51 and 52, with the odd column on the right.
  const int lw = type == 13 ? 2 * (m / 5) : m / 2, rw = type == 13 ? 2 * (m / 5) : m - m / 2;
  // If the proximity rows fill the whole height the pads get no rows, and the pad loop ends the
  // function at once.
  const int top = overlap ? 0 : std::min<int>(prox_len, ww.height);
  const windowInfo left = slider_window(ww.x, ww.y + top, lw, ww.height - top);
  const windowInfo right = slider_window(ww.x + m - rw, ww.y + top, rw, ww.height - top);
  const double factor = proximity_slope ? 2.0 : 3.0;

  if (aab_type(type) && hogout > 0) {
    const windowInfo bar =
        meet(slider_window(ww.x + (m - hogout) / 2, ww.y + ww.height - ww.height / 3, hogout, ww.height / 3), ww);
    // The bar must span more than 80 percent of hogout and fill more than a quarter of its box:
    // with hogout = 50, a box of 45 by 20 needs more than 225 points. Finding no data here just
    // means no bar.
    windowInfo d{};
    if (bar.width > 0 && bar.height > 0 && !mt_find_data_window(&W.m, &bar, &d) && d.width > 0.8 * hogout &&
        slider_count(&W.m, &d) > int32_t(0.25 * int32_t(d.width) * d.height)) {
      if (int err = mt_mark_data_in_region_map(&W.m, &d, regions, kCrossBar)) return err;
      const windowInfo on_map = meet(d, regions->window);
      if (int err = mt_fill_region_holes(regions, &on_map, kCrossBar)) return err;
      // Removal comes before the spurs are pruned, so pruned points lose their code but do not
      // return to W as pad candidates.
      if (int err = mt_invalidate_region(&W.m, regions, kCrossBar, 2)) return err;
      if (int err = mt_region_prune_spurs(regions, &on_map, kCrossBar)) return err;
    }
  }

  for (const auto& [pad, code] : {std::pair<windowInfo, int16_t>{left, kLeftAbs}, {right, kRightAbs}}) {
    // This return leaves the whole function, so the centre pad is skipped as well.
    if (pad.width < 1 || pad.height < 1) return NO_ERROR;
    SliderWorkMap M, N;
    if (int err = slider_part_of(&W.m, pad, &M.m)) return err;
    // The averaging changes only the copy M; W keeps its unsmoothed heights for the later stages.
    if (filter)
      if (int err = mt_filter_average(&M.m, nullptr, 3, 3, 0, 1)) return err;
    if (slider_count(&M.m) == 0) return NO_ERROR;
    if (int err = derivative_in_band(&M.m, &N.m, order, factor)) return err;
    const int32_t n = slider_count(&N.m);
    if (n == 0) return NO_ERROR;
    // min_abs_area is a percentage of the points left in the derivative band: 15 of 2000 points
    // gives 300. At 0 or below the divisor decides, 2000 / 4 = 500.
    const int32_t area = min_abs_area > 0 ? int32_t(min_abs_area * n / 100) : n / divisor;
    if (int err = cn_reconnect(&N.m, nullptr, area)) return err;
    if (slider_count(&N.m) > 0)
      if (int err = mt_mark_data_in_region_map(&N.m, nullptr, regions, code)) return err;
    const windowInfo on_map = meet(pad, regions->window);
    // Points rejected by the derivative band inside a pad get the code here; W loses the filled
    // pad afterwards, so the centre cannot claim them.
    if (on_map.width > 0)
      if (int err = mt_fill_region_holes(regions, &on_map, code)) return err;
    if (int err = mt_invalidate_region(&W.m, regions, code, 1)) return err;
  }

  // The centre ABS of the proximity sliders.
  if (type == 8 || (type == 13 && prox_len > 0)) {
    int height = ww.height;
    if (type == 8) {
      windowInfo l{}, r{};
      // A side pad that was not found counts as starting at the top, which makes the height 0.
      // That ends the stage unless overlap supplies prox_len rows.
      const int lt = mt_find_region_window(regions, nullptr, kLeftAbs, 1, &l) ? ww.y : l.y;
      const int rt = mt_find_region_window(regions, nullptr, kRightAbs, 1, &r) ? ww.y : r.y;
      // The centre stops above the side pad that starts first: pads at rows 140 and 136 with ww.y
      // = 100 give 36 rows.
      height = std::min(lt, rt) - ww.y;
      if (overlap) height = std::max<int>(height, prox_len);
      height = std::min(height, int(ww.height));
      if (height < 1) return NO_ERROR;
    }
    const windowInfo centre = slider_window(ww.x + m / 5, ww.y, 3 * (m / 5), height);
    if (centre.width < 1) return NO_ERROR;
    SliderWorkMap M, N;
    if (int err = slider_part_of(&W.m, centre, &M.m)) return err;
    // keep is the map that gets reconnected and marked: the heights with half their count as the
    // area, or the derivative map with its own count over the divisor.
    datamat* keep = &M.m;
    int32_t area = slider_count(&M.m) / 2;
    if (prox_filter == 2 || prox_filter == 3) {
      if (slider_count(&M.m) == 0) return NO_ERROR;
      if (int err = derivative_in_band(&M.m, &N.m, order, factor)) return err;
      if (slider_count(&N.m) == 0) return NO_ERROR;
      keep = &N.m;
      area = slider_count(&N.m) / divisor;
    }
    if (int err = cn_reconnect(keep, nullptr, area)) return err;
    if (slider_count(keep) > 0)
      if (int err = mt_mark_data_in_region_map(keep, nullptr, regions, kCenterAbs)) return err;
  }
  return NO_ERROR;
}
