/*
 * Invalidates height values in place by a single limit or a pair of bounds. The entry points
 * reject a null map and unusable limits, then hand a per-value test to one shared loop, which
 * settles the window. Nothing is written until the checks have passed.
 */
#include "core/map/matrix_clip.h"

#include <cmath>

#include "core/errors.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

bool open_bound(int32_t v) { return v >= kNoDataMin; }

// Every point of the window for which cut(v) holds becomes the no-data value.
template <typename Cut>
int clip_window(datamat* m, const windowInfo* w, Cut cut) {
  if (!m->matrix) return ERR_BAD_PARAM;
  if (!w) w = &m->window;
  else if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  if (w->width <= 0 || w->height <= 0) return 0;
  int32_t* first = mt_data_elem(m, w->x, w->y);
  // Rows step by the map's width, not the window's, which may be narrower.
  for (int r = 0; r < w->height; ++r) {
    int32_t* p = first + int64_t(r) * m->window.width;
    for (int c = 0; c < w->width; ++c) p[c] = cut(p[c]) ? kNoData : p[c];
  }
  return 0;
}

int bounds_check(int32_t lo, int32_t hi) {
  if (open_bound(lo) && open_bound(hi)) return ERR_PARAM_OUT_OF_RANGE;
  // Equal bounds are refused too: 5 and 5 is an error, 5 and 6 passes.
  if (!open_bound(lo) && !open_bound(hi) && lo >= hi) return ERR_PARAM_OUT_OF_RANGE;
  return 0;
}

}  // namespace

int mt_clip_above(datamat* m, const windowInfo* w, int32_t limit) {
  if (!m || limit == kNoData) return ERR_INVALID_PARAM;
  return clip_window(m, w, [limit](int32_t v) { return v > limit; });
}

int mt_clip_below(datamat* m, const windowInfo* w, int32_t limit) {
  if (!m || limit == kNoData) return ERR_INVALID_PARAM;
  return clip_window(m, w, [limit](int32_t v) { return v < limit; });
}

int mt_clip_range(datamat* m, const windowInfo* w, int32_t lo, int32_t hi) {
  if (!m) return ERR_NO_DATA;
  if (int err = bounds_check(lo, hi)) return err;
  if (open_bound(lo)) return clip_window(m, w, [hi](int32_t v) { return v > hi; });
  if (open_bound(hi)) return clip_window(m, w, [lo](int32_t v) { return v < lo; });
  // Invalid points lie above hi, so they match as well and end as exactly kNoData.
  return clip_window(m, w, [lo, hi](int32_t v) { return (v < lo) | (v > hi); });
}

int mt_clip_inside(datamat* m, const windowInfo* w, int32_t lo, int32_t hi) {
  if (!m) return ERR_INVALID_PARAM;
  if (int err = bounds_check(lo, hi)) return err;
  // With one side open the given bound itself survives: hi = 20 alone removes 19 but keeps 20,
  // whereas 10 to 20 removes both ends.
  if (open_bound(lo)) return clip_window(m, w, [hi](int32_t v) { return v < hi; });
  if (open_bound(hi)) return clip_window(m, w, [lo](int32_t v) { return v > lo; });
  return clip_window(m, w, [lo, hi](int32_t v) { return (v >= lo) & (v <= hi); });
}
