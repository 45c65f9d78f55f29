/*
 * Measures how far the trailing end of a slider lies from the surface of its ABS. Both results
 * follow one pattern: points are picked out of the height map by region code into a scratch map, a
 * surface is fitted to the reference points, and that surface is subtracted from the band to be
 * measured, whose heights are then averaged. Outliers are found on a levelled copy and then
 * blanked in the real map, which keeps its own heights. The input maps are const, and values go
 * straight into the caller's struct, so those written before an error remain.
 */
#include "analysis/slider/lopoff.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "analysis/box_extremes.h"
#include "analysis/kernels/work_map.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/map/spike_removal.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"
#include "core/window.h"

namespace {

constexpr int32_t kLimit = 2147483640;
// With this match a point coded 146 (128 + 16 + 2) belongs to both 130 (128 + 2) and 144 (128 +
// 16), while a point with 128 alone belongs to neither.
constexpr int kAllBits = 2;

// The data of the listed codes (every bit of a code set), in a map of the data's window.
int codes_data(const datamat* data, const shortmat* regions, std::initializer_list<int16_t> codes, datamat* out) {
  // The output takes the window of data and starts blank, so points keep their place and those
  // without a match hold no value.
  if (int err = dm_resize_data(out, &data->window, 1)) return err;
  mt_fill(out, kNoData);
  return mt_copy_regions_data(data, regions, codes.begin(), int(codes.size()), kAllBits, out);
}

// A reference map cleaned over its data window: a copy trimmed by one pass, its piston removed
// and its spikes above twice its rms removed; the map loses what the copy lost.
int clean(datamat* r) {
  if (int err = mt_shrink_to_data(r)) return err;
  SliderWorkMap copy;
  if (int err = dm_clone(r, &copy.m)) return err;
  if (int err = mt_trim_data(&copy.m, nullptr, 1)) return err;
  // With the mean level gone, the rms is the spread about it. Levelling the copy alone leaves the
  // heights of r as they were.
  if (int err = u_fit_remove(&copy.m, FIT_PISTON, nullptr)) return err;
  double rms = 0;
  if (int err = mt_rms(&copy.m, nullptr, &rms)) return err;
  if (int err = mt_remove_spikes(&copy.m, int32_t(2 * rms))) return err;
  return mt_invalidate_where_invalid(r, &copy.m);
}

// The surface of the fit type over the map's data window.
int fit_over_data(datamat* m, int type, surfInfo* fit) {
  if (int err = mt_shrink_to_data(m)) return err;
  return fi_fit_poly_surf(m, nullptr, type, fit, nullptr);
}

// Signed and in radians: y_coef is the height step per row and pixel the row spacing in the same
// unit, so 5 over 1000 gives about 0.005.
double slope_angle(const surfInfo& f, double pixel) { return std::atan2(f.y_coef, pixel); }

// The mean of the map's values at or below its `percent` height (the value `percent` % up the
// sorted values), and that level.
int low_mean(datamat* m, double first, double percent, double* mean, int32_t* level) {
  // The map is cut down for good here. For heights 1 to 100 and a percent of 10 the level is about
  // 10 and the mean about 5.5.
  int32_t upper = 0;
  if (int err = mt_percentile_heights(m, nullptr, first, &upper, percent, level, 1)) return err;
  if (int err = mt_clip_above(m, nullptr, *level)) return err;
  return mt_mean(m, nullptr, mean);
}

// The lopoff band of one code with the ABS fit taken away: the pole removed when asked, then
// (with `clip`) the points beyond twice the rms of its own plane.
int lopoff_band(const datamat* data, const datamat* intensity, const shortmat* regions, int16_t code, bool pole,
                bool clip, const surfInfo& abs, datamat* l, windowInfo* window) {
  if (int err = codes_data(data, regions, {code}, l)) return err;
  if (int err = mt_shrink_to_data(l)) return err;
  *window = l->window;
  // Without an intensity map the pole stays in and no error is raised. The window was noted before
  // this step, so it still covers the pole's rows.
  if (pole && intensity) {
    if (int err = rw_remove_pole(l, intensity, window)) return err;
    mt_fill_single_holes(l);
  }
  if (clip) {
    // The limits apply to distances from the band's own plane, so a tilted band does not lose its
    // ends. An rms of 10.6 gives limits of 21 and -21.
    SliderWorkMap copy;
    if (int err = dm_clone(l, &copy.m)) return err;
    if (int err = u_fit_remove(&copy.m, FIT_PLANE, nullptr)) return err;
    double r = 0;
    if (int err = mt_rms(&copy.m, nullptr, &r)) return err;
    if (int err = mt_clip_above(&copy.m, nullptr, int32_t(2 * r))) return err;
    if (int err = mt_clip_below(&copy.m, nullptr, int32_t(-2 * r))) return err;
    if (int err = mt_invalidate_where_invalid(l, &copy.m)) return err;
  }
  // Done last, so that the steps above judge the band by its own shape and not by its distance
  // from the ABS.
  return mt_subtract_fit(l, &l->window, &abs, -kLimit, kLimit);
}

}  // namespace

int32_t mt_fill_vertical_holes(datamat* m) {
  const int W = m->window.width, H = m->window.height;
  if (W < 3 || H < 3) return 0;
  std::vector<int32_t> before(m->matrix, m->matrix + int64_t(W) * H);
  int32_t filled = 0;
  // A gap of two or more rows stays open, since each of its points lacks a neighbour above or
  // below. The first and last columns are left as they are too.
  for (int r = 1; r + 1 < H; ++r)
    for (int c = 1; c + 1 < W; ++c) {
      const int64_t i = int64_t(r) * W + c;
      const int32_t up = before[size_t(i - W)], down = before[size_t(i + W)];
      if (!dm_valid(before[size_t(i)]) && dm_valid(up) && dm_valid(down)) {
        // Summed in 64 bits because two large heights can overflow int32_t. The half is cut toward
        // zero, so 3 and 4 give 3.
        m->matrix[i] = int32_t((int64_t(up) + down) / 2);
        ++filled;
      }
    }
  return filled;
}

int rw_remove_pole(datamat* d, const datamat* intensity, const windowInfo* w) {
  SliderWorkMap p(*w), q;
  if (int err = dm_alloc_data(&p.m)) return err;
  if (int err = mt_copy_window(intensity, w, &p.m, w)) return err;
  if (int err = mt_invalidate_where_invalid(&p.m, d)) return err;
  if (int err = dm_clone(&p.m, &q.m)) return err;
  windowInfo band{};
  if (int err = mt_box_extremes(&p.m, nullptr, w->width, 2, 5, &band, nullptr)) return err;
  // The band must have values in at least a quarter of its data window: 20 points for 40 by 2.
  int32_t n = 0;
  if (int err = mt_count_valid(&p.m, &band, &n)) return err;
  windowInfo dw{};
  if (int err = mt_find_data_window(&p.m, &band, &dw)) return err;
  if (n < int64_t(dw.width) * dw.height / 4) return NO_ERROR;  // no bright band: all points stay
  // Blanked in q alone: the fit then follows the surroundings of the pole, while p keeps the pole
  // for the clip below.
  if (int err = mt_fill_window(&q.m, &band, kNoData)) return err;
  surfInfo fit{};
  int err = fi_fit_poly_surf(&q.m, nullptr, FIT_CYLINDER, &fit, nullptr);
  // When the points do not fix a cylinder, a flat level at their mean takes its place. The struct
  // is cleared first, so nothing the failed fit wrote can remain.
  if (err == ERR_NO_UNIQUE_SOLUTION) {
    double mean = 0;
    if (int e = mt_mean(&q.m, nullptr, &mean)) return e;
    fit = surfInfo{};
    fit.type = FIT_PISTON;
    fit.offset = mean;
    fit.center_x = w->x;
    fit.center_y = w->y;
  } else if (err) {
    return err;
  }
  if ((err = mt_subtract_fit(&q.m, &q.m.window, &fit, -kLimit, kLimit))) return err;
  double r = 0;
  // The spread is taken from q, without the bright band, because on p the pole would raise its own
  // limit. An rms of 7.4 gives a limit of 14.
  if ((err = mt_rms(&q.m, nullptr, &r))) return err;
  if ((err = mt_subtract_fit(&p.m, &p.m.window, &fit, -kLimit, kLimit))) return err;
  if ((err = mt_clip_above(&p.m, nullptr, int32_t(2 * r)))) return err;
  return mt_invalidate_where_invalid(d, &p.m);
}

int rw_lopoff_results(const datamat* data, const datamat* intensity, const shortmat* regions, int32_t location,
                      int32_t fit_type, int32_t delete_pole, double percent, double pixel, lopoffResults* out) {
  if (location == kTeLeftRight) {
    // The centre flag is set when one side alone loses its pole, and that side supplies center_x
    // and center_y. For the other pole choices this branch does not write them.
    struct Side {
      int16_t abs, lop;
      bool pole, centre;
      double *angle, *lopoff;
    };
    const Side sides[2] = {
        {130, 66, delete_pole == kPoleLeftRight || delete_pole == kPoleLeft, delete_pole == kPoleLeft,
         &out->left_angle, &out->left_lopoff},
        {144, 80, delete_pole == kPoleLeftRight || delete_pole == kPoleRight, delete_pole == kPoleRight,
         &out->right_angle, &out->right_lopoff},
    };
    int32_t levels[2] = {};
    windowInfo windows[2] = {};
    for (int k = 0; k < 2; ++k) {
      const Side& s = sides[k];
      SliderWorkMap a, l;
      surfInfo f{};
      if (int err = codes_data(data, regions, {s.abs}, &a.m)) return err;
      if (int err = fit_over_data(&a.m, fit_type, &f)) return err;
      if (int err = lopoff_band(data, intensity, regions, s.lop, s.pole, false, f, &l.m, &windows[k])) return err;
      if (s.centre) {
        sizeInfo size{};
        if (int err = mt_size_info(&l.m, nullptr, &size)) return err;
        out->center_x = size.centroid_x;
        out->center_y = size.centroid_y;
      }
      *s.angle = std::fabs(slope_angle(f, pixel));
      if (int err = low_mean(&l.m, 90, percent, s.lopoff, &levels[k])) return err;
    }
    // The side with the lower percentile level is reported, not the one with the lower mean: 120
    // against 150 takes the left, and a tie takes the right.
    out->lopoff = levels[0] < levels[1] ? out->left_lopoff : out->right_lopoff;
    out->angle = std::max(out->left_angle, out->right_angle);
    wn_union(&windows[0], &windows[1], &out->window);
    return NO_ERROR;
  }
  SliderWorkMap a, l;
  surfInfo f{};
  // The centre lopoff is measured against both side ABS areas for kTeCenter2, the centre ABS for
  // kTeCenter1, and all three for the remaining locations.
  const int err0 = location == kTeCenter2 ? codes_data(data, regions, {130, 144}, &a.m)
                   : location == kTeCenter1 ? codes_data(data, regions, {136}, &a.m)
                                            : codes_data(data, regions, {130, 144, 136}, &a.m);
  if (err0) return err0;
  if (int err = clean(&a.m)) return err;
  if (int err = fit_over_data(&a.m, fit_type, &f)) return err;
  if (int err = lopoff_band(data, intensity, regions, 72, delete_pole == kPoleCenter, true, f, &l.m, &out->window))
    return err;
  sizeInfo size{};
  if (int err = mt_size_info(&l.m, nullptr, &size)) return err;
  out->center_x = size.centroid_x;
  out->center_y = size.centroid_y;
  out->angle = std::fabs(slope_angle(f, pixel));
  out->left_angle = DBL_MAX;
  int32_t level = 0;
  return low_mean(&l.m, 100 - percent, percent, &out->lopoff, &level);
}

namespace {

// The band of rows start .. start + end - 1 below the window's first row and the rows after it,
// each cut to the window.
struct Rows {
  windowInfo band, reference;
};
Rows rows_of(const windowInfo& w, int32_t start, int32_t end) {
  // For a window at row 100 with 50 rows, start 5 and end 10 give a band of rows 105 to 114 and a
  // reference of rows 115 to 149. Negative arguments count as 0, and a start past the last row
  // leaves both empty.
  const int top = w.y + std::max(start, 0), last = w.y + w.height;
  const int band_end = std::min(top + std::max(end, 0), last);
  Rows r{};
  r.band = windowInfo{w.x, int16_t(std::min(top, last)), w.width, int16_t(std::max(band_end - top, 0))};
  r.reference = windowInfo{w.x, int16_t(band_end), w.width, int16_t(last - band_end)};
  return r;
}

// src's data in window w (cut to src), in out.
int data_in(const datamat* src, const windowInfo& w, datamat* out) {
  // The output keeps the full window of src, so a surface fitted in one map lines up with the
  // points of another. An empty w gives a map without data, not an error.
  if (int err = dm_resize_data(out, &src->window, 1)) return err;
  mt_fill(out, kNoData);
  if (w.width < 1 || w.height < 1) return NO_ERROR;
  return mt_copy_window(src, &w, out, &w);
}

// E less the fit of the cleaned reference over the band: the angle of the fit and E's mean.
int band_against_reference(datamat* e, datamat* r, const windowInfo& band, int fit_type, double pixel, double* angle,
                           double* distance) {
  surfInfo f{};
  // The cleaning and the fit shrink and thin out r, so it is no longer the full reference
  // afterwards. In e, the subtraction is limited to the band.
  if (int err = clean(r)) return err;
  if (int err = fit_over_data(r, fit_type, &f)) return err;
  if (int err = mt_subtract_fit(e, &band, &f, -kLimit, kLimit)) return err;
  *angle = slope_angle(f, pixel);
  // The angle is already stored here, so it stays set even if the mean fails.
  return mt_mean(e, &band, distance);
}

int te_distance(const datamat* data, const shortmat* regions, int32_t location, int32_t fit_type, int32_t start,
                int32_t end, double pixel, teDistanceResults* out) {
  SliderWorkMap s, e, r;
  if (location == kTeLeftRight) {
    const std::pair<int16_t, int16_t> codes[2] = {{130, 66}, {144, 80}};
    double* angles[2] = {&out->left_angle, &out->right_angle};
    double* distances[2] = {&out->left_distance, &out->right_distance};
    for (int k = 0; k < 2; ++k) {
      SliderWorkMap side, band, ref;
      if (int err = codes_data(data, regions, {codes[k].first, codes[k].second}, &side.m)) return err;
      mt_fill_vertical_holes(&side.m);
      windowInfo dw{};
      if (mt_find_data_window(&side.m, nullptr, &dw)) continue;  // a side without data is skipped
      const Rows rows = rows_of(dw, start, end);
      // A side too short for both a band and a reference is left out as well, with its outputs
      // untouched.
      if (rows.band.height < 1 || rows.reference.height < 1) continue;
      if (int err = data_in(&side.m, rows.band, &band.m)) return err;
      if (int err = data_in(&side.m, rows.reference, &ref.m)) return err;
      if (int err = band_against_reference(&band.m, &ref.m, rows.band, fit_type, pixel, angles[k], distances[k]))
        return err;
    }
    // Relies on the caller having set the distances to DBL_MAX, the mark of a skipped side. With
    // both sides skipped the call succeeds and writes nothing.
    if (out->left_distance == DBL_MAX && out->right_distance == DBL_MAX) return NO_ERROR;
    out->distance = out->right_distance == DBL_MAX ? out->left_distance
                                                    : std::min(out->left_distance, out->right_distance);
    // A side that was skipped has no angle: the other side's stands alone, whichever is missing.
    out->angle = out->right_angle == DBL_MAX  ? out->left_angle
                 : out->left_angle == DBL_MAX ? out->right_angle
                                              : std::max(out->left_angle, out->right_angle);
    return NO_ERROR;
  }
  windowInfo bandWin{};
  if (location == kTeCenter) {
    if (int err = codes_data(data, regions, {130, 144, 136, 66, 80, 72}, &s.m)) return err;
    mt_fill_vertical_holes(&s.m);
    windowInfo w136{}, w72{}, centre{};
    const bool has136 = mt_find_region_window(regions, nullptr, 136, kAllBits, &w136) == 0;
    const bool has72 = mt_find_region_window(regions, nullptr, 72, kAllBits, &w72) == 0;
    if (!has136 && !has72) return ERR_ALL_BAD_DATA;
    // Rows are counted from the top of the centre's ABS and lopoff together, or of whichever one
    // exists.
    if (has136 && has72) wn_union(&w136, &w72, &centre);
    else centre = has136 ? w136 : w72;
    bandWin = rows_of(centre, start, end).band;
    if (int err = data_in(&s.m, bandWin, &e.m)) return err;
    if (int err = dm_clone(&s.m, &r.m)) return err;
    windowInfo dw{};
    if (int err = mt_find_data_window(&s.m, nullptr, &dw)) return err;
    // Covers the centre columns from the first data row to the end of the band: data from row 100
    // and a band of rows 105 to 114 blank 15 rows. The sides at full length and the centre after
    // the band remain as the reference.
    const windowInfo blank{centre.x, dw.y, centre.width, int16_t(bandWin.y + bandWin.height - dw.y)};
    if (blank.height > 0) {
      if (int err = mt_fill_window(&r.m, &blank, kNoData)) return err;
    }
  } else {
    if (int err = codes_data(data, regions, {136, 72}, &s.m)) return err;
    mt_fill_vertical_holes(&s.m);
    windowInfo dw{};
    if (int err = mt_find_data_window(&s.m, nullptr, &dw)) return err;
    const Rows rows = rows_of(dw, start, end);
    bandWin = rows.band;
    if (int err = data_in(&s.m, bandWin, &e.m)) return err;
    // Here the reference comes from the side rails, so no rows are needed after the band. The
    // other locations do need them, and without them return success with the outputs unchanged.
    if (location == kTeCenter2) {
      if (int err = codes_data(data, regions, {130, 144, 66, 80}, &r.m)) return err;
    } else {
      if (rows.reference.height < 1) return NO_ERROR;
      if (int err = data_in(&s.m, rows.reference, &r.m)) return err;
    }
  }
  // A start at or past the last row, or an end of 0, leaves the band empty.
  if (bandWin.height < 1) return ERR_ALL_BAD_DATA;
  double angle = 0;
  if (int err = band_against_reference(&e.m, &r.m, bandWin, fit_type, pixel, &angle, &out->distance)) return err;
  out->angle = std::fabs(angle);
  return NO_ERROR;
}

}  // namespace

int rw_te_distance(const datamat* data, const shortmat* regions, int32_t location, int32_t fit_type, int32_t start,
                   int32_t end, double pixel, teDistanceResults* out) {
  // Results can be partial: if the right side fails after the left, the left values stay, but the
  // combined distance and angle are not written.
  if (int err = te_distance(data, regions, location, fit_type, start, end, pixel, out)) {
    tb_printf("Could not calculate Trailing Edge Distance results - \n");
    tb_printf("\t");
    tb_print_err(err);
  }
  return NO_ERROR;
}
