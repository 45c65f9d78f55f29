/*
 * Finds the three highest and three lowest valid values of each sub-window in a single pass, adds
 * them into running sums and divides at the end. The window is checked against the map's before a
 * pixel is read, and the outputs are preset, so an early return leaves them at HUGE_VAL. Two
 * counters are kept because a sub-window can have a peak and a valley but too few points for a
 * third height.
 */
#include "analysis/texture/statistics/subwindow_heights.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/errors.h"

int mt_subwindow_heights(const datamat* m, const windowInfo* w, int n, double* peakMean, double* valleyMean,
                         double* pvMean, double* pvMean2, double* pvMax, double* thirdMean, double* pvMax2) {
  for (double* out : {peakMean, valleyMean, pvMean, pvMean2, pvMax, thirdMean, pvMax2})
    if (out) *out = HUGE_VAL;
  if (!m) return ERR_BAD_PARAM;
  const windowInfo win = w ? *w : m->window;
  const windowInfo& mw = m->window;
  if (win.width < 0 || win.height < 0 || win.x < mw.x || win.y < mw.y || win.x + win.width > mw.x + mw.width ||
      win.y + win.height > mw.y + mw.height)
    return ERR_IMPROPER_WINDOW;
  if (n < 1) return ERR_BAD_PARAM;
  const int q = win.width / n, r = win.width % n, p = win.height / n, s = win.height % n;
  double sumPeak = 0, sumValley = 0, sumPv = 0, maxPv = -HUGE_VAL, sumThird = 0;
  int counted = 0, thirds = 0;
  for (int j = 0; j < n; ++j) {
    const int y0 = win.y + j * p, h = p + (j < s ? 1 : 0);
    for (int k = 0; k < n; ++k) {
      // Width 11 with n = 3 gives q 3 and r 2: row 0 has widths 4, 4, 3 from starts 0, 3, 6, the
      // later rows 3, 3, 3.
      const int x0 = win.x + k * q, wd = q + (j * n + k < r ? 1 : 0);
      // The three highest and three lowest values in one pass, in order (hi[0] the highest).
      int64_t hi[3] = {INT64_MIN, INT64_MIN, INT64_MIN}, lo[3] = {INT64_MAX, INT64_MAX, INT64_MAX};
      int64_t count = 0;
      for (int y = y0; y < y0 + h; ++y) {
        // Shifted back by mw.x so that row takes the map coordinate x directly.
        const int32_t* row = m->matrix + static_cast<size_t>(y - mw.y) * static_cast<size_t>(mw.width) - mw.x;
        for (int x = x0; x < x0 + wd; ++x) {
          const int32_t v = row[x];
          if (!dm_valid(v)) continue;
          ++count;
          // Equal values fill separate places: in 9, 9 the second is not above hi[0] but is above
          // hi[1].
          if (v > hi[2]) {
            if (v > hi[0]) {
              hi[2] = hi[1], hi[1] = hi[0], hi[0] = v;
            } else if (v > hi[1]) {
              hi[2] = hi[1], hi[1] = v;
            } else {
              hi[2] = v;
            }
          }
          if (v < lo[2]) {
            if (v < lo[0]) {
              lo[2] = lo[1], lo[1] = lo[0], lo[0] = v;
            } else if (v < lo[1]) {
              lo[2] = lo[1], lo[1] = v;
            } else {
              lo[2] = v;
            }
          }
        }
      }
      if (!count) continue;
      const double peak = static_cast<double>(hi[0]), valley = static_cast<double>(lo[0]);
      sumPeak += peak;
      sumValley += valley;
      sumPv += peak - valley;
      maxPv = std::max(maxPv, peak - valley);
      ++counted;
      // Below three values hi[2] and lo[2] still hold their starting limits.
      if (count >= 3) {
        sumThird += static_cast<double>(hi[2]) - static_cast<double>(lo[2]);
        ++thirds;
      }
    }
  }
  if (!counted) return ERR_ALL_BAD_DATA;
  if (peakMean) *peakMean = sumPeak / counted;
  if (valleyMean) *valleyMean = std::fabs(sumValley / counted);
  if (pvMean) *pvMean = sumPv / counted;
  if (pvMean2) *pvMean2 = sumPv / counted;
  if (pvMax) *pvMax = maxPv;
  if (pvMax2) *pvMax2 = maxPv;
  if (thirdMean && thirds) *thirdMean = sumThird / thirds;
  return 0;
}
