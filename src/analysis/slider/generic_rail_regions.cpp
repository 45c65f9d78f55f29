/*
 * Turns a slider's height map into a region map that holds the codes for lopoff, ABS, taper,
 * cavity and twist areas. Three working maps carry the points: W holds what is still to be
 * assigned, C the cavity and S the taper, and points taken out of W no longer affect the steps
 * that measure it later. The order therefore matters: cavity, edge angle, lopoff band, taper,
 * rails, and last the twist areas, which need the ABS codes already written. The two- and
 * three-rail entry points run the same routine with different fixed arguments.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/kernels/rail_edges.h"
#include "analysis/texture/profiles/edge_probe.h"
#include "analysis/slider/slider_regions.h"
#include "analysis/slider/twist_areas.h"
#include "analysis/kernels/work_map.h"
#include "core/errors.h"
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

// Window sides are 16-bit, so a row line of this length has an element for every column a window
// can have.
constexpr size_t kMaxWindowSide = 32767;

// The left, centre and right windows of the rails across a window: halves or thirds (the right
// one taking the odd columns), or for "Three Rails (Defined)" the rail width at each end.
struct RailWindows {
  windowInfo left, centre, right;
};

RailWindows rail_windows(const windowInfo& w, int n, int type, int32_t rail) {
  const int m = w.width;
  if (type == 15)
    return {slider_window(w.x, w.y, rail, w.height), slider_window(w.x + rail, w.y, m - 2 * rail, w.height),
            slider_window(w.x + m - rail, w.y, rail, w.height)};
  // Rounded up and placed from the right end: 10 columns in thirds give widths 3, 3 and 4 from
  // columns 0, 3 and 6. For two rails the centre window is filled in as well, and the callers pass
  // over it.
  const int right = (m + n - 1) / n;
  return {slider_window(w.x, w.y, m / n, w.height), slider_window(w.x + m / n, w.y, m / n, w.height),
          slider_window(w.x + m - right, w.y, right, w.height)};
}

// The code where the map has data in the window (nothing for an empty or dataless window).
int mark_in(const datamat* m, const windowInfo& w, shortmat* regions, int16_t code) {
  if (w.width < 1 || w.height < 1 || !wn_inside(&w, &m->window) || slider_count(m, &w) == 0) return NO_ERROR;
  return mt_mark_data_in_region_map(m, &w, regions, code);
}

// The lopoff band's codes: halves (two rails), thirds (three rails), or the rail width at each end
// and the centre between ("Three Rails (Defined)").
int mark_lopoff(const datamat* band, shortmat* regions, int type, bool three, int32_t rail) {
  const windowInfo& w = band->window;
  const int m = w.width;
  if (!three) {
    if (int err = mark_in(band, slider_window(w.x, w.y, m / 2, w.height), regions, kLeftLopoff)) return err;
    return mark_in(band, slider_window(w.x + m / 2, w.y, m - m / 2, w.height), regions, kRightLopoff);
  }
  // A rail of half the band or more makes the centre width b zero or negative, and mark_in then
  // returns without marking it.
  const int a = type == 15 ? rail : m / 3, b = type == 15 ? m - 2 * rail : m / 3, c = type == 15 ? rail : m / 3;
  if (int err = mark_in(band, slider_window(w.x, w.y, a, w.height), regions, kLeftLopoff)) return err;
  if (int err = mark_in(band, slider_window(w.x + a, w.y, b, w.height), regions, kCenterLopoff)) return err;
  return mark_in(band, slider_window(w.x + (type == 15 ? m - rail : 2 * (m / 3)), w.y, c, w.height), regions,
                 kRightLopoff);
}

}  // namespace

int rw_twist_thirds_generic(datamat* data, shortmat* regions, double angle, const int32_t* T, int show) {
  windowInfo abs{};
  if (int err = mt_find_region_window(regions, nullptr, kLeftAbs, 1, &abs)) return err;
  const int32_t h = data->window.height, w = data->window.width;
  // The angle is used as a slope, so the division takes the cosine part of the ABS height. A
  // height of 100 and a slope of 0.75 give 100 / 1.25 = 80, and a third is 26 rows.
  const int32_t third = int32_t(abs.height / std::sqrt(1 + angle * angle)) / 3;
  // Rows and columns of the data's window; the region map is reached at the same map point.
  const int32_t dy = data->window.y - regions->window.y, dx = data->window.x - regions->window.x;
  auto on_map = [&](int32_t r, int32_t c) {
    return r + dy >= 0 && r + dy < regions->window.height && c + dx >= 0 && c + dx < regions->window.width;
  };
  std::vector<int32_t> A(static_cast<size_t>(w)), B(A), D(A);
  // T must hold a row for each data column. The lines stop at h: with T = 90, third = 10 and h =
  // 105 they lie at 90, 100, 105 and 105, and the last third is empty.
  for (int32_t c = 0; c < w; ++c) {
    A[size_t(c)] = std::min(T[c] + third, h);
    B[size_t(c)] = std::min(A[size_t(c)] + third, h);
    D[size_t(c)] = std::min(B[size_t(c)] + third, h);
  }
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      if (!dm_valid(data->matrix[int64_t(r) * w + c]) || !on_map(r, c)) continue;
      int16_t& code = code_at(regions, r + dy, c + dx);
      // Both tests are strict, so the rows of the lines get no code, nor does the middle third.
      // The bit is added, which keeps the ABS code already there.
      if (T[c] < r && r < A[size_t(c)]) code = int16_t(code | kTwistReference);
      else if (B[size_t(c)] < r && r < D[size_t(c)]) code = int16_t(code | kTwistFourth);
    }
  // Drawing destroys what it covers: line points lose their height in data, and their region code
  // is replaced, not added to.
  if (show == 1)
    for (int32_t c = 0; c < w; ++c)
      for (const int32_t r : {T[c], A[size_t(c)], B[size_t(c)], D[size_t(c)]})
        if (r >= 0 && r < h) {
          data->matrix[int64_t(r) * w + c] = kNoData;
          if (on_map(r, c)) code_at(regions, r + dy, c + dx) = kOutline;
        }
  return NO_ERROR;
}

int rw_generic_rail_regions(datamat* data, shortmat* regions, const windowInfo* window, int32_t cut, int taper_cut,
                            int type, int align, int taper_mode, int32_t taper_loc, int32_t hogout, int twist_mode,
                            int show, bool three, double* angle, int32_t rail, int fit_surface) {
  if (type != 6 && type != 7 && type != 9 && type != 10 && type != 11 && type != 15) return ERR_INVALID_PARAM;
  if (!data || !regions || !window || !regions->matrix || !data->matrix) return ERR_INVALID_PARAM;
  // Modes 1 and 2 part the taper from the ABS along a row line, mode 3 by height, so taper_cut is
  // zeroed outside the first two.
  const bool cutting = taper_mode == 1 || taper_mode == 2;
  if (cutting && taper_cut != 1 && taper_cut != 3 && taper_cut != 5) return ERR_INVALID_PARAM;
  if (!cutting) taper_cut = 0;
  if (type == 15 && rail < 1) return ERR_RW_CANT_FIND_RAILS;
  if (hogout > int32_t(0.9 * data->window.width)) return ERR_RW_INVALID_HOGOUT_WIDTH;
  // In modes 1 and 3 a location of 0 means none was given, and the search starts two thirds down.
  // Mode 2 has no such default and needs a row within the map.
  if ((taper_mode == 1 || taper_mode == 3) && taper_loc < 0) return ERR_RW_INVALID_TAPER_LOC;
  if (taper_mode == 2 && (taper_loc < 1 || taper_loc > data->window.height)) return ERR_RW_INVALID_TAPER_LOC;
  const bool located = taper_loc >= 1;
  const int n = three ? 3 : 2;

  // Zeroed because T can reach the twist step unwritten: with align 2 and no cut, the thirds count
  // from row 0.
  std::vector<int32_t> T(kMaxWindowSide, 0), P(kMaxWindowSide, 0);
  // From here on the caller's maps change: data is shrunk and earlier region codes are wiped. The
  // argument checks come first, so a call they refuse leaves both as they were.
  if (int err = mt_shrink_to_data(data)) return err;
  mt_fill_short(regions, 0);
  windowInfo ww{};
  if (wn_intersect(window, &data->window, &ww)) return ERR_ALL_BAD_DATA;
  SliderWorkMap W, C, S;
  if (int err = slider_part_of(data, ww, &W.m)) return err;
  if (fit_surface == 1)
    if (int err = u_fit_remove(&W.m, 4, nullptr)) return err;

  // The cavity: the low part of the slider, without the trailing rows it shares with the rails.
  bool cavity = false;
  // The cavity search needs valid points in at least half of the window, 4000 of them for 100 by
  // 80.
  if (hogout > 0 && slider_count(&W.m) * 2 >= int32_t(ww.width) * ww.height) {
    if (int err = dm_clone(&W.m, &C.m)) return err;
    int32_t p90 = 0, p10 = 0;
    double mean = 0;
    if (int err = mt_percentile_heights(&C.m, nullptr, 10, &p90, 10, &p10, 1)) return err;
    if (int err = mt_mean(&C.m, nullptr, &mean)) return err;
    // The limit lies one third of the way from the mean up to p90: a p90 of 900 and a mean of 300
    // give 900 - 400 = 500.
    if (int err = mt_clip_above(&C.m, nullptr, p90 - (2 * (p90 - int32_t(mean))) / 3)) return err;
    if (int err = cn_reconnect(&C.m, nullptr, 10)) return err;
    if (located) {
      const windowInfo top = slider_window(ww.x, ww.y, ww.width, std::min<int>(taper_loc, ww.height));
      if (int err = mt_invalidate_where_valid_window(&W.m, &C.m, &top)) return err;
      int32_t p95 = 0, median = 0;
      if (int err = mt_percentile_heights(&C.m, nullptr, 5, &p95, 50, &median, 1)) return err;
      // The level lies between the cavity's median and its upper heights: 300 and 600 give 400.
      // Unlike the step before, this one is not limited to the rows before the taper.
      if (int err = mt_clip_below(&W.m, nullptr, p95 - (2 * (p95 - median)) / 3)) return err;
    }
    if (type != 15) {
      if (int err = mt_trim_data_outer(&C.m, nullptr, 3)) return err;
      if (int err = cn_reconnect(&C.m, nullptr, 5)) return err;
    }
    cavity = true;
  }

  if (int err = mt_shrink_to_data(&W.m)) return err;
  if (align == 2) {
    if (int err = rw_left_edge_angle(&W.m, 8, 6, 50, angle)) return err;
  } else {
    double slope = 0;
    SliderWorkMap edge;
    // The search gets a clone, so W keeps its points whatever the search does to its map.
    if (int err = dm_clone(&W.m, &edge.m)) return err;
    if (int err = rw_find_edge_line(&edge.m, T.data(), 0.3, 2, uint8_t(align == 1), &slope)) return err;
    *angle = -slope;
  }

  if (cut > 0) {
    if (int err = rw_edge_row_line(&W.m, T.data(), cut, *angle, 0)) return err;
    const windowInfo& w = W.m.window;
    // A straight line has its largest row at one of its ends, so ends at rows 12 and 20 need a
    // band of 20 rows.
    const int bh = std::min<int>(std::max(T[0], T[size_t(w.width - 1)]), w.height);
    if (bh < 1) return NO_ERROR;
    SliderWorkMap band;
    // The band must be taken before W gives up the same points below, or there would be nothing
    // left to mark.
    if (int err = slider_part_of(&W.m, slider_window(w.x, w.y, w.width, bh), &band.m)) return err;
    mt_invalidate_by_edge(&band.m, T.data(), 0, 0);
    if (int err = cn_reconnect(&band.m, nullptr, slider_count(&band.m) / 4)) return err;
    if (int err = mark_lopoff(&band.m, regions, type, three, rail)) return err;
    mt_invalidate_past_edge(&W.m, T.data(), 1);
    if (int err = mt_shrink_to_data(&W.m)) return err;
  }

  // Measured after the lopoff rows are gone, so the taper rows below count from W's new first row.
  // With 280 rows left, the default skip is 187.
  const int hw = W.m.window.height;
  int32_t offset = 0;
  if (taper_mode == 1) {
    const int skip = located ? taper_loc : int(hw * 2.0 / 3 + 0.5);
    const double fraction = located ? 1 - double(taper_loc) / hw : 0.66;
    if (skip >= hw) return ERR_RW_INVALID_TAPER_LOC;
    const windowInfo& w = W.m.window;
    const windowInfo search = slider_window(w.x, w.y + skip, w.width, hw - skip);
    double slope = 0;
    if (int err = rw_find_taper_line(&W.m, &search, 0, &slope, P.data(), 1, taper_cut, 9)) return err;
    // The search counts rows from its own window, the cut below from W: with a skip of 187, row 10
    // becomes 197.
    for (int32_t k = 0; k < w.width; ++k) P[size_t(k)] += skip;
    const int at = int(hw * fraction);
    offset = at < w.width ? P[size_t(at)] : 0;
  } else if (taper_mode == 2) {
    // Leaves at least two taper_cut widths of rows after the line: location 278 in 280 rows with a
    // cut of 5 becomes 270.
    offset = std::min<int32_t>(taper_loc, hw - 2 * taper_cut);
    if (int err = rw_trim_beyond_edge(&W.m, *angle, P.data(), offset)) return err;
  } else if (taper_mode == 3) {
    const int skip = located ? taper_loc : int(hw * 2.0 / 3 + 0.5);
    if (skip >= hw) return ERR_RW_INVALID_TAPER_LOC;
    const windowInfo& w = W.m.window;
    if (int err = slider_part_of(&W.m, slider_window(w.x, w.y + skip, w.width, hw - skip), &S.m)) return err;
    int32_t a = 0, b = 0;
    if (int err = mt_percentile_heights(&W.m, nullptr, 40, &a, 5, &b, 1)) return err;
    // The limit is midway between the two percentile heights: 500 and 100 give 300, and the
    // trailing points above it stay with the rails.
    if (int err = mt_clip_above(&S.m, nullptr, a - (a - b) / 2)) return err;
    if (int err = cn_reconnect(&S.m, nullptr, slider_count(&S.m) / 10)) return err;
    if (int err = mt_invalidate_where_valid(&W.m, &S.m)) return err;
    if (cavity)
      if (int err = mt_invalidate_where_valid(&C.m, &S.m)) return err;
  }
  if (cutting) {
    // S starts as a clone of the uncut W. The same line then cuts opposite sides off the two maps,
    // so they share the points out between them.
    if (int err = dm_clone(&W.m, &S.m)) return err;
    mt_invalidate_past_edge(&W.m, P.data(), 0);
    mt_invalidate_past_edge(&S.m, P.data(), 1);
    if (int err = mt_shrink_to_data(&S.m)) return err;
    if (cavity) {
      // C was cloned before W was shrunk, so its columns may not match those of P, and the line is
      // worked out again for C from offset and angle.
      std::vector<int32_t> line(static_cast<size_t>(C.m.window.width));
      if (int err = rw_edge_row_line(&C.m, line.data(), offset, *angle, 0)) return err;
      mt_invalidate_past_edge(&C.m, line.data(), 0);
      if (int err = mt_invalidate_where_valid(&W.m, &C.m)) return err;
    }
  }

  if (int err = mt_shrink_to_data(&W.m)) return err;
  // The clips and cuts may have emptied C; it is then passed over and the rails are still marked.
  if (cavity && slider_count(&C.m) > 0) {
    if (int err = mt_shrink_to_data(&C.m)) return err;
    if (int err = mt_mark_data_in_region_map(&C.m, nullptr, regions, kCavity)) return err;
  }

  // The rails: by position (Bisect, Defined) or as whole connected regions (Generic, Split).
  const RailWindows rails = rail_windows(W.m.window, n, type, rail);
  // The centre stands last so that the loops up to n leave it out for two rails.
  const std::pair<windowInfo, int16_t> abs[3] = {{rails.left, kLeftAbs}, {rails.right, kRightAbs},
                                                 {rails.centre, kCenterAbs}};
  if (type == 9 || type == 10 || type == 15) {
    for (int k = 0; k < n; ++k)
      if (int err = mark_in(&W.m, abs[k].first, regions, abs[k].second)) return err;
  } else {
    SliderRegions found(W.m.window);
    if (int err = found.allocate(kNoRegion)) return err;
    if (int err = cn_find_regions_min7(&W.m, 1, &found.list, &found.s)) return err;
    std::vector<int16_t> ids(static_cast<size_t>(std::max(found.list.count, 1)));
    for (int k = 0; k < n; ++k) {
      if (abs[k].first.width < 1) continue;
      if (int err = mt_select_regions_in_window(&W.m, &abs[k].first, &found.list, &found.s, k == 2 ? 40 : 51, 0,
                                                ids.data()))
        return err;
      // Slots left at kNoRegion are skipped. A selected region gets the code over its whole
      // extent, even where it reaches past the rail window.
      for (int32_t i = 0; i < found.list.count; ++i)
        if (ids[size_t(i)] != kNoRegion)
          if (int err = mt_put_region_code(&found.s, ids[size_t(i)], regions, abs[k].second, 1)) return err;
    }
  }
  if (taper_mode != 0 && slider_count(&S.m) > 0) {
    // Divided by S's own window, so a taper narrower than the rails is split at its own middle or
    // thirds.
    const RailWindows tapers = rail_windows(S.m.window, n, type, rail);
    if (int err = mark_in(&S.m, tapers.left, regions, kLeftTaper)) return err;
    if (int err = mark_in(&S.m, tapers.right, regions, kRightTaper)) return err;
    if (three)
      if (int err = mark_in(&S.m, tapers.centre, regions, kCenterTaper)) return err;
  }

  // The thirds start from the line in T and look up the left ABS, so the rails must be marked by
  // now.
  if (twist_mode == 3) return rw_twist_thirds_generic(data, regions, *angle, T.data(), show);
  if (twist_mode != 0) return rw_four_pt_twist_areas(data, regions, *angle, twist_mode, show);
  return NO_ERROR;
}

// Passes a rail width of 0, so type 15 ends in ERR_RW_CANT_FIND_RAILS once the checks before it
// pass.
int rw_two_rail_regions(datamat* data, shortmat* regions, const windowInfo* window, int32_t cut, int taper_cut,
                        int type, int align, int taper_mode, int32_t taper_loc, int32_t hogout, int twist_mode,
                        int show, double* angle, int fit_surface) {
  return rw_generic_rail_regions(data, regions, window, cut, taper_cut, type, align, taper_mode, taper_loc, hogout,
                                 twist_mode, show, false, angle, 0, fit_surface);
}

// The rail width matters for type 15 alone; the other types work in thirds.
int rw_three_rail_regions(datamat* data, shortmat* regions, const windowInfo* window, int32_t cut, int taper_cut,
                          int type, int align, int taper_mode, int32_t taper_loc, int32_t hogout, int twist_mode,
                          int show, double* angle, int32_t rail, int fit_surface) {
  return rw_generic_rail_regions(data, regions, window, cut, taper_cut, type, align, taper_mode, taper_loc, hogout,
                                 twist_mode, show, true, angle, rail, fit_surface);
}
