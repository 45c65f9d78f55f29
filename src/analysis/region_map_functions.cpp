/*
 * Gathers the data of chosen regions into one map, then measures it as a whole and in thirds. The
 * copy must come first, because the window found around the copied data bounds each later mean,
 * extent and fit. A failure returns at once, and results already written stay in place.
 */
#include "analysis/region_map_functions.h"

#include <cmath>

#include "core/errors.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_loops.h"
#include "core/map/mod_correlation.h"
#include "core/region/region_ops.h"
#include "core/window.h"

int mt_remove_linear_dependence(datamat* a, const datamat* b) { return mt_remove_mod_correlation(a, b); }

int mt_region_band_stats(const datamat* s, datamat* o, const shortmat* regions, const int16_t* ids, int n_ids,
                         int match, int horizontal, double* mean, double* band1, double* band2, double* band3,
                         double* extent, surfInfo* plane) {
  if (!s || !o || !regions || !o->matrix) return ERR_BAD_PARAM;
  mt_fill(o, kNoData);
  int err = mt_copy_regions_data(s, regions, ids, n_ids, match, o);
  if (err) return err;
  windowInfo w;
  err = mt_find_data_window(o, nullptr, &w);
  if (err) return err;
  if (mean && (err = mt_mean(o, &w, mean)) != 0) return err;
  // Horizontal bands are stacked in y, so their length is the average width; the other bands take
  // the average height.
  if (extent) {
    sizeInfo si;
    if ((err = mt_size_info(o, &w, &si)) != 0) return err;
    *extent = horizontal ? si.avg_width : si.avg_height;
  }
  // Three bands of a third of the data window each, from its start; the rest is in no band.
  windowInfo bands[3];
  for (int i = 0; i < 3; ++i) {
    bands[i] = w;
    if (horizontal) {
      // A height of 100 gives h = 33: bands start at offsets 0, 33 and 66, and row 99 is left
      // over.
      const int h = w.height / 3;
      bands[i].y = int16_t(w.y + i * h);
      bands[i].height = int16_t(h);
    } else {
      const int bw = w.width / 3;
      bands[i].x = int16_t(w.x + i * bw);
      bands[i].width = int16_t(bw);
    }
  }
  double* outs[3] = {band1, band2, band3};
  for (int i = 0; i < 3; ++i) {
    if (!outs[i]) continue;
    // A window under three rows or columns has empty bands (2 / 3 = 0).
    if (bands[i].width <= 0 || bands[i].height <= 0) return ERR_NOT_ENOUGH_DATA;
    if ((err = mt_mean(o, &bands[i], outs[i])) != 0) return err;
  }
  if (plane) {
    if (bands[2].width <= 0 || bands[2].height <= 0) return ERR_NOT_ENOUGH_DATA;
    if ((err = fi_fit_poly_surf(o, &bands[2], FIT_PLANE, plane, nullptr)) != 0) return err;
  }
  return 0;
}
