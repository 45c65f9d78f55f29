/*
 * Crops a centred spectrum map and locates its strongest ring point. Both functions build their
 * result in a temporary map that its owner releases on every return. The crop overwrites its input
 * map, while the ring search leaves its input unchanged and returns only a position.
 */
#include "analysis/texture/spectra/spectrum_view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/texture/profiles/profile_extraction.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"

namespace {
}  // namespace

int mt_crop_center_percent(datamat* m, double percent) {
  if (!m) return ERR_NO_DATA;
  if (percent < 0 || percent > 100) return ERR_PARAM_OUT_OF_RANGE;
  const int W = m->window.width, H = m->window.height;
  int h = int(H * percent / 100), w = int(W * percent / 100);
  // Rounding down keeps both margins equal, so the centre stays central: 50 percent of 101 rows
  // gives 50, then 49, with 26 rows cut on each side.
  if ((H - h) % 2) --h;
  if ((W - w) % 2) --w;
  DataOwner crop;
  crop.m.window = windowInfo{0, 0, int16_t(std::max(w, 0)), int16_t(std::max(h, 0))};
  if (int err = dm_alloc_data(&crop.m)) return err;
  const int top = (H - h) / 2, left = (W - w) / 2;
  for (int r = 0; r < h; ++r)
    std::copy(m->matrix + size_t(top + r) * W + left, m->matrix + size_t(top + r) * W + left + w,
              crop.m.matrix + size_t(r) * w);
  if (int err = dm_resize_data(m, &crop.m.window, 0)) return err;
  return mt_copy(&crop.m, m);
}

int mt_strongest_ring_point(const datamat* m, int16_t* x, int16_t* y) {
  if (!m || !x || !y || !m->matrix) return ERR_INVALID_PARAM;
  const int W = m->window.width, H = m->window.height;
  DataOwner c;
  c.m.window = m->window;
  if (int err = dm_alloc_data(&c.m)) return err;
  const size_t all = size_t(W) * H;
  std::copy(m->matrix, m->matrix + all, c.m.matrix);
  // A power spectrum of real data is symmetric through its centre, so every peak appears twice;
  // blanking the first half of the cells leaves one of each pair.
  std::fill(c.m.matrix, c.m.matrix + all / 2, kNoData);
  const double cx = m->window.x + W / 2, cy = m->window.y + H / 2;
  // Half the diagonal less 6: a 256 x 256 map gives 181 - 6 = 175 rings.
  const int rings = int(std::sqrt(double(W / 2) * (W / 2) + double(H / 2) * (H / 2))) - 6;
  if (rings < 1) return ERR_INVALID_PARAM;
  std::vector<slice_pt> best(size_t(rings) + 1, slice_pt{0, 0, INT_MIN});
  SliceOwner ring;  // freed on every way out
  slice& s = ring.a;
  for (int r = 1; r <= rings; ++r) {
    // About one sample per cell of circumference: 6 at radius 1, 56 at radius 9.
    s.count = int32_t(2 * std::numbers::pi * r);
    if (int err = dm_resize_slice(&s, s.count, 1)) return err;
    mt_circle_slice(&c.m, cx, cy, r, &s);
    slice_pt pick = s.items[0];
    int32_t top = INT_MIN;
    for (int i = 0; i < s.count; ++i)
      if (s.items[i].z < kNoDataMin && s.items[i].z > top) top = s.items[i].z, pick = s.items[i];
    best[r] = pick;
    // A ring without valid samples gets the lowest value, so it can never win below.
    if (top == INT_MIN) best[r].z = INT_MIN;
  }
  slice_pt win = best[1];
  int32_t top = INT_MIN;
  // Radii under 9 are skipped, and on equal values the smaller radius wins. If nothing qualifies,
  // the result stays at the pick of ring 1.
  for (int r = 9; r <= rings - 1; ++r)
    if (best[r].z > top) top = best[r].z, win = best[r];
  *x = int16_t(win.x);
  *y = int16_t(win.y);
  return 0;
}
