/*
 * Averages the valid values of each window row or column into a slice, one point per row or column
 * in absolute coordinates. Both functions run the same checks first, sum in 64 bits and turn sum
 * and count into a mean through one helper. The step thins the samples within a row or column, not
 * the points of the profile.
 */
#include "core/profile/window_means.h"

#include <algorithm>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

int check(const datamat* m, const windowInfo* w, int step, slice* out) {
  if (!m || !m->matrix || !w || !out) return ERR_BAD_PARAM;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  if (step < 1) return ERR_PARAM_OUT_OF_RANGE;
  return 0;
}

// Values 3 and -10 give -7 / 2 = -3; a count of 0 gives the no-data value instead of a division by
// zero.
int32_t mean_or_no_data(int64_t sum, int32_t n) { return n ? int32_t(sum / n) : kNoData; }

}  // namespace

int sm_row_means(const datamat* m, const windowInfo* w, int step, slice* out) {
  if (int err = check(m, w, step, out)) return err;
  if (int err = dm_resize_slice(out, w->height, 1)) return err;
  const int32_t* first = mt_data_elem(m, w->x, w->y);
  for (int32_t i = 0; i < w->height; ++i) {
    // Rows lie a map width apart, not a window width.
    const int32_t* row = first + int64_t(i) * m->window.width;
    int64_t sum = 0;
    int32_t n = 0;
    for (int32_t c = 0; c < w->width; c += step) {
      const int32_t v = row[c];
      const bool ok = v < kNoDataMin;
      sum += ok ? v : 0;
      n += ok;
    }
    out->items[i] = {0, w->y + i, mean_or_no_data(sum, n)};
  }
  return 0;
}

int sm_column_means(const datamat* m, const windowInfo* w, int step, slice* out) {
  if (int err = check(m, w, step, out)) return err;
  const int32_t W = w->width;
  // Column sums are gathered row by row so the map is read in memory order.
  auto* sums = static_cast<int64_t*>(dm_alloc(size_t(W) * sizeof(int64_t)));
  auto* counts = static_cast<int32_t*>(dm_alloc(size_t(W) * sizeof(int32_t)));
  // The slice is resized only once both work arrays exist, so running out of memory for them
  // leaves it as it was.
  int err = (sums && counts) ? dm_resize_slice(out, W, 1) : ERR_NO_MEM;
  if (!err) {
    std::fill_n(sums, W, int64_t(0));
    std::fill_n(counts, W, 0);
    const int32_t* first = mt_data_elem(m, w->x, w->y);
    for (int32_t r = 0; r < w->height; r += step) {
      const int32_t* row = first + int64_t(r) * m->window.width;
      for (int32_t c = 0; c < W; ++c) {
        const int32_t v = row[c];
        const bool ok = v < kNoDataMin;
        sums[c] += ok ? v : 0;
        counts[c] += ok;
      }
    }
    for (int32_t j = 0; j < W; ++j) out->items[j] = {w->x + j, 0, mean_or_no_data(sums[j], counts[j])};
  }
  if (sums) dm_free(sums);
  if (counts) dm_free(counts);
  return err;
}
