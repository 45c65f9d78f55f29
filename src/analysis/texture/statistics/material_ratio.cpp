/*
 * Turns a height histogram into a material ratio curve and reads the core parameters off it. One
 * template serves maps and profiles: a function pointer supplies the counts, and the point type
 * sets the precision of the working curve, float for maps and double for profiles. The counts are
 * summed from the highest bin down, the core line gives an upper and a lower level, and the places
 * where these cut the curve bound the peak and valley areas. Those areas yield the reduced heights
 * and, for maps, the two levels also yield volumes.
 */
#include "analysis/texture/statistics/material_ratio.h"

#include <climits>
#include <cmath>

#include "analysis/texture/statistics/height_distribution.h"
#include "analysis/texture/statistics/histogram.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_arith.h"

namespace {

// HUGE_VAL marks a parameter as not computed. ref_level and peak_level are not results of this
// calculation and keep their values.
void clear_parameters(afcInfo* a) {
  a->rk = a->rk_midpoint = a->rpk = a->rpk_threshold = a->rvk = a->rvk_threshold = HUGE_VAL;
  a->mr1 = a->mr2 = a->a1 = a->a2 = a->peak_volume = a->valley_volume = HUGE_VAL;
}

// Counts of the B bins, lowest first, into `counts`; the map or the profile's own binning.
using Histogram = int (*)(const void* data, int32_t min, int32_t max, int32_t bins, int32_t* counts);

int map_histogram(const void* data, int32_t min, int32_t max, int32_t bins, int32_t* counts) {
  // hi_histo takes the bin count by pointer, so it gets a local copy and the caller's number stays
  // the size of counts.
  int32_t b = bins;
  hi_histo(static_cast<const datamat*>(data), min, max, &b, counts);
  return 0;
}

int slice_histogram(const void* data, int32_t min, int32_t max, int32_t bins, int32_t* counts) {
  const slice* s = static_cast<const slice*>(data);
  int32_t* values = static_cast<int32_t*>(dm_alloc(size_t(s->count > 0 ? s->count : 1) * sizeof(int32_t)));
  if (!values) return ERR_NO_MEM;
  // Missing points are all passed on as INT_MAX, whichever no-data value they held.
  for (int32_t i = 0; i < s->count; ++i) values[i] = dm_valid(s->items[i].z) ? s->items[i].z : INT_MAX;
  int32_t largest = 0;
  const int err = hi_histo_ints(values, s->count, counts, bins, min, max, &largest);
  dm_free(values);
  return err;
}

// The work curve (heights above min) from the counts, the core line and the parameters. P is the
// point type of the work curve.
template <typename P>
int analyse(const void* data, const datamat* map, Histogram histogram, int32_t max, int32_t min, afcInfo* info) {
  clear_parameters(info);
  // The curve must hold the points asked for.
  if (!info->curve.items || info->curve.capacity < info->npoints) return ERR_INVALID_PARAM;
  // R counts levels with both ends included: min 10 and max 14 make 5.
  const int32_t R = max - min + 1;
  if (R <= 2) return ERR_NOT_ENOUGH_DATA;
  // B bins need B + 1 curve points, and a bin is never narrower than one level. Asking for 1001
  // points over 201 levels gives 201 bins and lowers npoints to 202.
  int32_t B = info->npoints - 1;
  if (R < B) {
    B = R;
    info->npoints = R + 1;
  }
  if (B < 1) return ERR_NOT_ENOUGH_DATA;
  int32_t* counts = static_cast<int32_t*>(dm_calloc(size_t(B), sizeof(int32_t)));
  P* work = static_cast<P*>(dm_alloc(size_t(B + 1) * sizeof(P)));
  int err = counts && work ? 0 : ERR_NO_MEM;
  if (!err) err = histogram(data, min, max, B, counts);
  double total = 0;
  if (!err) {
    for (int32_t k = 0; k < B; ++k) total += counts[k];
    if (total / 100 == 0) err = ERR_CANT_CALCULATE;
  }
  if (!err) {
    const double T = total / 100;
    // The curve starts at 0 % and height R, then drops R / B per bin. Counts of 2, 3 and 5, lowest
    // first, with R = 3 give the points (50, 2), (80, 1) and (100, 0).
    work[0] = {0, decltype(P::y)(R)};
    double cum = 0;
    for (int32_t k = 1; k <= B; ++k) {
      cum += counts[B - k];
      work[k] = {decltype(P::x)(cum / T), decltype(P::y)(R - double(k) * R / B)};
    }
    // The caller's curve is shifted to run from 0 down to -R, while the calculation goes on with
    // heights above min.
    for (int32_t k = 0; k <= B; ++k) info->curve.items[k] = {float(work[k].x), float(work[k].y - R)};
    dbl_pnt2 s0, s1, l0, l100;
    const int32_t n = B + 1;
    err = afc_core_line_t(work, n, &s0, &s1, &l0, &l100);
    double mr1 = 0, mr2 = 0;
    if (!err) err = afc_ratio_at_level_t(work, n, l0.y, &mr1);
    if (!err) err = afc_ratio_at_level_t(work, n, l100.y, &mr2);
    const double last = work[n - 1].x;
    double a1 = 0, a2 = 0, area = 0, tmp = 0;
    // Stopping is not an error: the parameters stay HUGE_VAL and the call succeeds. It also keeps
    // mr1 = 0 and mr2 = 100 out of the divisions below.
    bool stop = !err && (mr1 == 0 || mr1 >= mr2 || mr2 == 100);
    if (!err && !stop) {
      err = afc_area_between_t(work, n, 0, mr1, &tmp);
      // The area under the curve up to mr1, less the rectangle below the upper level, leaves the
      // part standing above the core.
      a1 = tmp - mr1 * l0.y;
      stop = a1 <= 0;
    }
    if (!err && !stop) {
      err = afc_area_between_t(work, n, mr2, last, &tmp);
      a2 = (last - mr2) * l100.y - tmp;
      stop = a2 <= 0;
    }
    if (!err && !stop) {
      err = afc_area_between_t(work, n, 0, last, &area);
      stop = area <= 0;
    }
    if (!err && !stop) {
      // The height of a triangle with the same area over the base mr1: an area of 5 over a base of
      // 10 gives 1.
      info->rpk = 2 * a1 / mr1;
      info->rk = l0.y - l100.y;
      info->rvk = 2 * a2 / (100 - mr2);
      info->a1 = 100 * a1 / area;
      info->a2 = 100 * a2 / area;
      info->mr1 = mr1;
      info->mr2 = mr2;
      // Adding min returns to the data's own heights: min 100 and a level of 12.6 give 113.
      info->rpk_threshold = min + std::trunc(l0.y + 0.5);
      info->rvk_threshold = min + std::trunc(l100.y + 0.5);
      info->rk_midpoint = (info->rpk_threshold + info->rvk_threshold) / 2;
      if (map) {
        double net, above, below;
        err = mt_volume_up_down(map, nullptr, int32_t(info->rpk_threshold), &net, &above, &below);
        if (!err) info->peak_volume = above;
        if (!err) err = mt_volume_up_down(map, nullptr, int32_t(info->rvk_threshold), &net, &above, &below);
        if (!err) info->valley_volume = below;
      }
    }
  }
  // Every step after the allocation passes its error down to here, so the two buffers are released
  // whichever step failed.
  dm_free(counts);
  dm_free(work);
  return err;
}

// After any error the record holds an empty curve and no parameters.
template <typename P>
int analyse_or_clear(const void* data, const datamat* map, Histogram histogram, int32_t max, int32_t min,
                     afcInfo* info) {
  const int err = analyse<P>(data, map, histogram, max, min, info);
  if (err) {
    // The points go first, because the loop needs npoints before it is set to 0.
    for (int32_t k = 0; k < info->npoints && k < info->curve.capacity; ++k) info->curve.items[k] = {0, 0};
    info->npoints = 0;
    clear_parameters(info);
  }
  return err;
}

}  // namespace

int calc_afc_info(const datamat* m, int32_t max, int32_t min, afcInfo* info) {
  return analyse_or_clear<flt_pnt2>(m, m, map_histogram, max, min, info);
}

int calc_afc_info_slice(const slice* s, int32_t max, int32_t min, afcInfo* info) {
  return analyse_or_clear<dbl_pnt2>(s, nullptr, slice_histogram, max, min, info);
}

int calc_afc_info_auto(const datamat* m, afcInfo* info) {
  int32_t lo, hi;
  if (int err = mt_min_max(m, &lo, &hi)) return err;
  // mt_min_max answers the lowest value first, whereas the upper bound is passed first here.
  return calc_afc_info(m, hi, lo, info);
}

// From here on the curve templates used above get plain function names, one for each point type.
int afc_area_between(const dbl_pnt2* c, int32_t n, double a, double b, double* area) {
  return afc_area_between_t(c, n, a, b, area);
}
int afc_ratio_at_level(const dbl_pnt2* c, int32_t n, double level, double* ratio) {
  return afc_ratio_at_level_t(c, n, level, ratio);
}
int afc_ratio_at_level_f(const flt_pnt2* c, int32_t n, double level, double* ratio) {
  return afc_ratio_at_level_t(c, n, level, ratio);
}
int afc_core_line(const dbl_pnt2* c, int32_t n, dbl_pnt2* s0, dbl_pnt2* s1, dbl_pnt2* l0, dbl_pnt2* l100) {
  return afc_core_line_t(c, n, s0, s1, l0, l100);
}
int afc_core_line_f(const flt_pnt2* c, int32_t n, dbl_pnt2* s0, dbl_pnt2* s1, dbl_pnt2* l0, dbl_pnt2* l100) {
  return afc_core_line_t(c, n, s0, s1, l0, l100);
}
