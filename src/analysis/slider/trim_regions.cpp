/*
 * Splits a height map into numbered regions by thresholding and erasing: a part that has been
 * recognised is taken out of the working map, and the next threshold is set from what remains.
 * Both searches begin with band_and_threshold, which levels a copy of the map to its last rows and
 * gives the height limit for the first part. The height search then passes one shrinking map
 * through rw_trim_find_unetched_pole and rw_trim_find_etched_regions, in that order. The intensity
 * search separates the middle parts by brightness and returns to heights for the last one. Both
 * end in mark_etched_pole.
 */
#include "analysis/slider/trim_regions.h"

#include <algorithm>

#include "analysis/box_extremes.h"
#include "analysis/kernels/work_map.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/errors.h"
#include "core/fit/mode_plane.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/data_window.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"

namespace {

// The upper level U(p) and the lower level L(q) of the valid values of a window.
int levels(const datamat* m, const windowInfo* w, double p, double q, int32_t* upper, int32_t* lower) {
  return mt_percentile_heights(m, w, p, upper, q, lower, 1);
}

// A failed count gives 0 like an empty map, so limits built on it with std::max fall back to their
// constant.
int count(const datamat* m) {
  int32_t n = 0;
  return mt_count_valid(m, nullptr, &n) ? 0 : n;
}

// Keeps only the largest connected area of the map's valid points; ERR_NOT_ENOUGH_DATA when the
// map has none (there is no largest area to take).
int keep_largest(datamat* m) {
  SliderRegions r(m->window);
  if (int err = r.allocate(0)) return err;
  if (int err = cn_find_regions_min7(m, 1, &r.list, &r.s)) return err;
  if (r.list.count < 1) return ERR_NOT_ENOUGH_DATA;
  // The values have to be saved first, because the map itself is blanked before the chosen area is
  // copied back.
  SliderWorkMap copy;
  if (int err = dm_clone(m, &copy.m)) return err;
  mt_fill(m, kNoData);
  return mt_copy_region_data(&copy.m, nullptr, &r.s, int16_t(r.list.items[0].region), 1, m);
}

// The etched pole: all of q, or its lowest box of the nominal width when q is larger than that.
int mark_etched_pole(const datamat* q, shortmat* regions, double width) {
  const int w = int(width);
  // The test is on q's window, so callers shrink q to its data beforehand. A width of 12.7 gives a
  // 12 by 12 box in a 40 by 30 window, while a 40 by 12 window is marked whole.
  if (width <= 0 || width >= q->window.width || width >= q->window.height)
    return mt_mark_data_in_region_map(q, nullptr, regions, 4);
  windowInfo lowest{};
  // The count handed to the box search is a third of q's points but at least 10: 900 points give
  // 300, 20 points give 10.
  if (int err = mt_box_extremes(q, nullptr, w, w, std::max(count(q) / 3, 10), nullptr, &lowest)) return err;
  SliderWorkMap box(lowest);
  if (int err = dm_alloc_data(&box.m)) return err;
  if (int err = mt_extract(q, &box.m)) return err;
  return mt_mark_data_in_region_map(&box.m, nullptr, regions, 4);
}

}  // namespace

// On return d holds the pole, levelled and clipped, while b has lost the points that passed the
// first height threshold.
int rw_trim_find_unetched_pole(datamat* b, datamat* d, shortmat* regions) {
  if (int err = dm_clone(b, d)) return err;
  if (int err = mt_trim_data_outer(d, nullptr, 4)) return err;
  int32_t u = 0, l = 0;
  if (int err = levels(d, nullptr, 4, 70, &u, &l)) return err;
  const int32_t t = l + (u - l) / 2;
  if (int err = mt_clip_below(d, nullptr, t)) return err;
  // This comes before d is cleaned, so high points that the later steps drop from d do not return
  // to b and cannot be taken for etched glass or pole.
  if (int err = mt_invalidate_where_valid(b, d)) return err;
  if (int err = cn_reconnect(d, nullptr, std::max(count(d) / 10, 3))) return err;
  if (int err = u_fit_remove(d, 1, nullptr)) return err;
  // Outliers tilt the first plane and widen its rms, so the clip to two rms about the median is
  // repeated on the refitted surface. With a median of 10 and an rms of 4, heights from 2 to 18
  // stay.
  for (int pass = 0; pass < 2; ++pass) {
    double r = 0, med = 0;
    if (int err = mt_rms(d, nullptr, &r)) return err;
    if (int err = mt_median(d, nullptr, 1, &med)) return err;
    if (int err = mt_clip_below(d, nullptr, int32_t(med - 2 * r))) return err;
    if (int err = mt_clip_above(d, nullptr, int32_t(med + 2 * r))) return err;
    if (int err = cn_reconnect(d, nullptr, std::max(count(d) / 5, 5))) return err;
    if (int err = u_fit_remove(d, 1, nullptr)) return err;
  }
  return mt_mark_data_in_region_map(d, nullptr, regions, 2);
}

// b is levelled in place to the plane of its dominant height and then reduced to the glass; the
// low part goes into the clone q.
int rw_trim_find_etched_regions(datamat* b, shortmat* regions, double width) {
  surfInfo mode{};
  if (int err = fi_plane_by_mode(b, &b->window, &mode, 1000)) return err;
  if (int err = mt_subtract_fit(b, &b->window, &mode, -2147483640, 2147483640)) return err;
  SliderWorkMap q;
  if (int err = dm_clone(b, &q.m)) return err;
  int32_t u = 0, l = 0;
  if (int err = levels(&q.m, nullptr, 50, 5, &u, &l)) return err;
  // Halfway between the two levels: l = 200 and u = 1000 give 600. The same t bounds q from above
  // and b from below.
  const int32_t t = l + (u - l) / 2;
  if (int err = mt_clip_above(&q.m, nullptr, t)) return err;
  if (int err = cn_reconnect(&q.m, nullptr, std::max(count(&q.m) / 10, 3))) return err;
  if (int err = mt_clip_below(b, nullptr, t)) return err;
  if (int err = cn_reconnect(b, nullptr, std::max(count(b) / 10, 3))) return err;
  if (int err = mt_trim_data(b, nullptr, 2)) return err;
  if (int err = mt_mark_data_in_region_map(b, nullptr, regions, 3)) return err;
  // mark_etched_pole compares the nominal width with the window, so the window must first fit the
  // data.
  if (int err = mt_shrink_to_data(&q.m)) return err;
  return mark_etched_pole(&q.m, regions, width);
}

namespace {

// The common start of both searches: the band of the last rows marked 5, a clone of the map
// levelled to the band's plane, the window above the band and the height threshold there.
int band_and_threshold(const datamat* m, shortmat* regions, int rows, SliderWorkMap* a, windowInfo* upper, int32_t* t) {
  const windowInfo mw = m->window;
  if (rows >= mw.height) return ERR_RW_REF_REGION_TOO_LONG;
  if (int err = dm_clone(m, &a->m)) return err;
  mt_fill_short(regions, 0);
  // With y = 0, a height of 100 and rows = 10, the band is rows 90 to 99 and the upper window rows
  // 0 to 89.
  const windowInfo band{mw.x, int16_t(mw.y + mw.height - rows), mw.width, int16_t(rows)};
  if (int err = mt_mark_data_in_region_map(&a->m, &band, regions, 5)) return err;
  surfInfo plane{};
  if (int err = fi_fit_poly_surf(&a->m, &band, 1, &plane, nullptr)) return err;
  // The plane comes from the band alone but is subtracted over the whole map, so heights above the
  // band are measured against it.
  if (int err = mt_subtract_fit(&a->m, &mw, &plane, -2147483640, 2147483640)) return err;
  *upper = windowInfo{mw.x, mw.y, mw.width, int16_t(mw.height - rows)};
  int32_t u = 0, l = 0;
  // The threshold lies a third of the way down from u to l: 900 and 300 give 700.
  if (int err = levels(&a->m, upper, 20, 2, &u, &l)) return err;
  *t = u - (u - l) / 3;
  return NO_ERROR;
}

// A map of the window, without data, holding src's values under it.
int window_copy(const datamat* src, const windowInfo& w, SliderWorkMap* out) {
  out->m.window = w;
  if (int err = dm_alloc_data(&out->m)) return err;
  // Points that the copy does not write then count as missing.
  mt_fill(&out->m, kNoData);
  return mt_copy_window(src, &w, &out->m, &w);
}

}  // namespace

int rw_trim_regions_by_phase(const datamat* m, shortmat* regions, double width, int rows) {
  SliderWorkMap a, b, d;
  windowInfo upper{};
  int32_t t = 0;
  if (int err = band_and_threshold(m, regions, rows, &a, &upper, &t)) return err;
  // Cloned before the clip, so b still has the low heights that a is about to lose.
  if (int err = dm_clone(&a.m, &b.m)) return err;
  if (int err = mt_clip_below(&a.m, &upper, t)) return err;
  if (int err = cn_reconnect(&a.m, &upper, int32_t(upper.width) * upper.height / 5)) return err;
  SliderRegions p(m->window);
  if (int err = p.allocate(0)) return err;
  // p takes a's points before the trim and over the whole map. Erasing by p thus removes from b
  // the glass's rim, which gets no id, and whatever a still holds in the band rows.
  if (int err = mt_mark_data_in_region_map(&a.m, nullptr, &p.s, 1)) return err;
  if (int err = mt_trim_data(&a.m, nullptr, 3)) return err;
  if (int err = mt_mark_data_in_region_map(&a.m, &upper, regions, 1)) return err;
  if (int err = mt_invalidate_region(&b.m, &p.s, 1, 1)) return err;
  if (int err = keep_largest(&b.m)) return err;
  if (int err = mt_trim_data_outer(&b.m, nullptr, 2)) return err;
  // The unetched pole must leave b first; otherwise its heights would shift the mode plane and the
  // levels of the etched search.
  if (int err = rw_trim_find_unetched_pole(&b.m, &d.m, regions)) return err;
  return rw_trim_find_etched_regions(&b.m, regions, width);
}

// Here b, c, g and h hold intensities, d and k heights. b becomes the etched glass, d the unetched
// glass, h the unetched pole and k the etched pole; c stays an untouched copy of the intensity.
int rw_trim_regions_by_intensity(const datamat* m, const datamat* intensity, shortmat* regions, double width, int rows,
                                 double percent, int cutoff) {
  SliderWorkMap a, b, c, d, g, h, k;
  windowInfo upper{};
  int32_t t = 0;
  if (int err = band_and_threshold(m, regions, rows, &a, &upper, &t)) return err;
  if (int err = mt_clip_below(&a.m, &upper, t)) return err;
  if (int err = window_copy(intensity, upper, &b)) return err;
  if (int err = dm_clone(&b.m, &c.m)) return err;
  if (int err = window_copy(&a.m, upper, &d)) return err;
  if (int err = mt_invalidate_where_valid(&b.m, &d.m)) return err;
  if (int err = keep_largest(&b.m)) return err;
  windowInfo w{};
  if (int err = mt_find_data_window(&b.m, nullptr, &w)) return err;
  int32_t v = 0, unused = 0;
  // The brightness limit comes from the full intensity c inside the remaining area's window, so
  // pixels already erased from b count too.
  if (int err = levels(&c.m, &w, 10, 10, &v, &unused)) return err;
  g.m.window = w;
  if (int err = dm_alloc_data(&g.m)) return err;
  mt_fill(&g.m, kNoData);
  // A window at y = 10 with height 40 gives rows 30 to 49. A height of 1 gives no rows, hence the
  // test before the copy.
  const windowInfo lower{w.x, int16_t(w.y + w.height / 2), w.width, int16_t(w.height / 2)};
  if (lower.height > 0)
    if (int err = mt_copy_window(&c.m, &lower, &g.m, &lower)) return err;
  if (int err = mt_clip_below(&g.m, nullptr, v)) return err;
  if (int err = cn_reconnect(&g.m, nullptr, count(&g.m) / 4)) return err;
  // g was copied from c and may include pixels of the high area; they are taken from the glass
  // before it is trimmed and marked.
  if (int err = mt_invalidate_where_valid(&d.m, &g.m)) return err;
  if (int err = mt_trim_data(&d.m, &upper, 2)) return err;
  if (int err = mt_mark_data_in_region_map(&d.m, nullptr, regions, 1)) return err;
  if (int err = mt_invalidate_where_valid(&b.m, &g.m)) return err;
  if (int err = mt_trim_data_mode(&b.m, nullptr, 1, 1)) return err;
  if (int err = mt_mark_data_in_region_map(&b.m, nullptr, regions, 3)) return err;
  if (int err = dm_clone(&g.m, &h.m)) return err;
  int32_t u = 0;
  if (int err = levels(&h.m, nullptr, percent, 50, &u, &unused)) return err;
  if (int err = mt_clip_below(&h.m, nullptr, u)) return err;
  if (int err = keep_largest(&h.m)) return err;
  if (int err = mt_mark_data_in_region_map(&h.m, nullptr, regions, 2)) return err;
  // Only the connected piece kept in h leaves g, so bright fragments outside it stay with the
  // etched pole.
  if (int err = mt_invalidate_where_valid(&g.m, &h.m)) return err;
  k.m.window = g.m.window;
  if (int err = dm_alloc_data(&k.m)) return err;
  // The lowest-box search needs heights, so they are fetched from the caller's map, not the
  // levelled copy, and then masked by g.
  if (int err = mt_extract(m, &k.m)) return err;
  if (int err = mt_invalidate_where_invalid(&k.m, &g.m)) return err;
  if (cutoff > 0) {
    int32_t ku = 0, kl = 0;
    if (int err = levels(&k.m, nullptr, 20, 10, &ku, &kl)) return err;
    // A larger cutoff keeps less: kl = 200, ku = 600 and cutoff = 4 drop the heights above 300.
    if (int err = mt_clip_above(&k.m, nullptr, kl + (ku - kl) / cutoff)) return err;
  }
  if (int err = mt_shrink_to_data(&k.m)) return err;
  return mark_etched_pole(&k.m, regions, width);
}
