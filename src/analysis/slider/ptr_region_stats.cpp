/*
 * Collects the valid values of a window with their positions, sorts them once and reads each
 * statistic from the sorted list. The chosen points are a run at one end of that list, and their
 * stored positions give the bounding window and the mask.
 */
#include "analysis/slider/ptr_region_stats.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/errors.h"
#include "core/record_owner.h"
#include "core/region/mask_ops.h"
#include "core/row_access.h"
#include "core/window.h"

// Compares instead of subtracting, since a difference of two int32_t values can overflow.
int rw_ptr_compare_values(const void* a, const void* b) {
  const int32_t va = static_cast<const slice_pt*>(a)->z;
  const int32_t vb = static_cast<const slice_pt*>(b)->z;
  return va < vb ? -1 : (va > vb ? 1 : 0);
}

int rw_ptr_region_stats(const datamat* m, const windowInfo* w, int32_t* n, double* lowest, double* mean,
                        double* median, double* highest, double* n_mean, windowInfo* chosen, mask* chosen_mask) {
  if (!m || !w || !n || *n == 0) return ERR_BAD_PARAM;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  SliceOwner list;
  if (int err = list.alloc(int32_t(w->width) * w->height)) return err;
  std::vector<int32_t*> rows(size_t(w->height));
  mt_get_data_rows(m, w, rows.data());
  slice_pt* pts = list.a.items;
  int32_t count = 0;
  double sum = 0.0;
  for (int r = 0; r < w->height; ++r)
    for (int c = 0; c < w->width; ++c) {
      const int32_t v = rows[size_t(r)][c];
      if (!dm_valid(v)) continue;
      pts[count++] = slice_pt{c, r, v};
      sum += v;
    }
  if (count == 0) return ERR_NOT_ENOUGH_DATA;
  // The sign survives the limit: n = -20 with 12 valid values becomes -12. This also keeps
  // std::abs below within range.
  if (*n > 0 && *n > count) *n = count;
  if (*n < 0 && *n < -count) *n = -count;
  // Equal values have no fixed order, so a tie at the cut can change the chosen window and mask
  // but not n_mean.
  std::sort(pts, pts + count, [](const slice_pt& a, const slice_pt& b) { return rw_ptr_compare_values(&a, &b) < 0; });
  if (mean) *mean = sum / count;
  if (lowest) *lowest = pts[0].z;
  if (highest) *highest = pts[count - 1].z;
  if (median)
    *median = (count % 2 == 1) ? double(pts[count / 2].z) : (double(pts[count / 2 - 1].z) + pts[count / 2].z) / 2.0;
  const int32_t k = std::abs(*n);
  // With 10 values, n = 3 selects entries 0 to 2 and n = -3 entries 7 to 9.
  const slice_pt* sel = *n > 0 ? pts : pts + (count - k);
  double sel_sum = 0.0;
  int32_t x0 = sel[0].x, x1 = sel[0].x, y0 = sel[0].y, y1 = sel[0].y;
  for (int32_t i = 0; i < k; ++i) {
    sel_sum += sel[i].z;
    x0 = std::min(x0, sel[i].x);
    x1 = std::max(x1, sel[i].x);
    y0 = std::min(y0, sel[i].y);
    y1 = std::max(y1, sel[i].y);
  }
  if (n_mean) *n_mean = sel_sum / k;
  // Positions are relative to the window, so its corner is added; both end points count, hence the
  // + 1.
  if (chosen)
    *chosen = windowInfo{int16_t(x0 + w->x), int16_t(y0 + w->y), int16_t(x1 - x0 + 1), int16_t(y1 - y0 + 1)};
  if (chosen_mask) {
    const int rel = wn_compare(&chosen_mask->window, w);
    if (rel != WN_B_IN_A && rel != WN_EQUAL) return ERR_IMPROPER_WINDOW;
    std::vector<uint8_t*> mrows(size_t(w->height));
    mt_get_mask_rows(chosen_mask, w, mrows.data());
    mt_fill_mask(chosen_mask, 0);
    for (int32_t i = 0; i < k; ++i) mrows[size_t(sel[i].y)][sel[i].x] = chosen_mask->bits;
  }
  return NO_ERROR;
}
