// The noise filter of the phase connection, its retry thresholds, and the search for
// discontinuities left in a connected map.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/map/matrix_copy.h"
#include "core/phase_connect/phase_connect_kernels.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"

namespace {

struct NoiseTest {
  int64_t h, F, T;
  // Wrapped difference b - a.
  int64_t wrap(int64_t d) const { return d < -h ? d + F : d > h ? d - F : d; }
  // Whether the second difference across (a, b, c) exceeds the threshold; all three valid.
  bool noisy(int32_t a, int32_t b, int32_t c) const {
    const int64_t s = wrap(int64_t(c) - b) - wrap(int64_t(b) - a);
    return s > T || s < -T;
  }
};

}  // namespace

int cn_remove_noise(datamat* data, datamat* out, float p, int phase_res) {
  if (!data || !out || !data->matrix || !out->matrix) return ERR_INVALID_PARAM;
  if (!(p >= 0.0f && p <= 100.0f)) return ERR_BAD_PARAM;
  const int32_t F = cn_counts_per_fringe(phase_res), h = F / 2;
  const float ph = p * float(h);
  NoiseTest t{h, F, int64_t(double(h) - double(ph) / 100.0)};
  const windowInfo w = out->window;
  if (int err = mt_copy_window(data, &w, out, &w)) return err;
  const int32_t W = w.width, H = w.height;
  if (W <= 0 || H <= 0) return 0;
  const int32_t* D = mt_data_elem(data, w.x, w.y);
  const int64_t ds = data->window.width;
  auto drow = [&](int32_t r) { return D + r * ds; };
  auto orow = [&](int32_t r) { return out->matrix + int64_t(r) * W; };
  // Horizontal test of points c0 .. c1 of row r; vertical test likewise between rows r - 1, r + 1.
  auto horizontal = [&](int32_t r, int32_t c0, int32_t c1) {
    const int32_t* d = drow(r);
    int32_t* o = orow(r);
    for (int32_t c = c0; c <= c1; ++c) {
      if (d[c] >= kNoDataMin || d[c - 1] >= kNoDataMin || d[c + 1] >= kNoDataMin) continue;
      if (t.noisy(d[c - 1], d[c], d[c + 1])) o[c - 1] = o[c] = o[c + 1] = kNoData;
    }
  };
  auto vertical = [&](int32_t r, int32_t c0, int32_t c1) {
    const int32_t *u = drow(r - 1), *d = drow(r), *b = drow(r + 1);
    int32_t *ou = orow(r - 1), *o = orow(r), *ob = orow(r + 1);
    for (int32_t c = c0; c <= c1; ++c) {
      if (d[c] >= kNoDataMin || u[c] >= kNoDataMin || b[c] >= kNoDataMin) continue;
      if (t.noisy(u[c], d[c], b[c])) ou[c] = o[c] = ob[c] = kNoData;
    }
  };
  auto inner_rows = [&](int32_t r0, int32_t r1) {
    for (int32_t r = r0; r < r1; ++r) {
      horizontal(r, 1, W - 2);
      vertical(r, 1, W - 2);
    }
  };
  // The tests read the data only, and a noisy point only ever becomes no data in out, so the
  // order of the rows does not matter. A row's test writes the rows beside it too, so on a large
  // map the even bands of rows go side by side first, then the odd ones: no two bands at once
  // write one row.
  const int32_t inner = std::max(H - 2, 0), bands = inner / kFloodBandRows;
  if (u_parallel_threads() <= 1 || int64_t(W) * H < kBandedFloodPoints || bands < 2) {
    inner_rows(1, H - 1);
  } else {
    auto band_rows = [&](int32_t b) { return 1 + int32_t(int64_t(inner) * b / bands); };
    for (int32_t parity = 0; parity < 2; ++parity) {
      auto run = [&](int32_t first, int32_t end) {
        for (int32_t j = first; j < end; ++j) inner_rows(band_rows(2 * j + parity), band_rows(2 * j + parity + 1));
      };
      u_parallel_bands((bands - parity + 1) / 2, 1, run);
    }
  }
  // Border rows are tested along the row only, border columns along the column only; the corners
  // are not tested.
  horizontal(0, 1, W - 2);
  if (H > 1) horizontal(H - 1, 1, W - 2);
  for (int32_t r = 1; r < H - 1; ++r) {
    vertical(r, 0, 0);
    if (W > 1) vertical(r, W - 1, W - 1);
  }
  return mt_copy_window(out, &w, data, &w);
}

bool cn_next_noise_threshold(float* t, float* discon_filter) {
  if (*discon_filter <= 0) *discon_filter = 0.1f;
  if (*t <= 0) {
    *t = *discon_filter;
    return true;
  }
  const float x = float(double(*t) + 0.4 * (100.0 - double(*t)));
  if (x - *t < 0.5f || x > 100.0f) return false;
  *t = x;
  return true;
}

namespace {

inline bool jump(int32_t a, int32_t b, int64_t half) {
  // Branch-free: holes are scattered, so a branch per point would mispredict.
  const int64_t d = int64_t(a) - b;
  return (a < kNoDataMin) & (b < kNoDataMin) & (uint64_t(d + half) > uint64_t(2 * half));
}

// Whether any pair (a[c], b[c]) of the n is a discontinuity; a cheap pass over a whole row lets
// the scan look at single points only in the rare rows that hold one. The differences need 64
// bits, so the pass is built for wider vectors as well, chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
bool any_jump(const int32_t* a, const int32_t* b, int32_t n, int64_t half) {
  int32_t any = 0;
  for (int32_t c = 0; c < n; ++c) any |= int32_t(jump(a[c], b[c], half));
  return any != 0;
}

// Calls on_pair(index of the first point) for every discontinuity, vertical pairs first, then
// horizontal ones, in scan order; on_pair answers false to stop the scan.
template <typename OnPair>
void scan_discontinuities(const datamat* out, int32_t F, OnPair on_pair) {
  const int32_t W = out->window.width, H = out->window.height;
  const int64_t half = F / 2;
  const int32_t* m = out->matrix;
  for (int32_t r = 0; r + 1 < H; ++r) {
    const int32_t *a = m + int64_t(r) * W, *b = a + W;
    if (!any_jump(a, b, W, half)) continue;
    for (int32_t c = 0; c < W; ++c)
      if (jump(a[c], b[c], half) && !on_pair(int64_t(r) * W + c)) return;
  }
  for (int32_t r = 0; r < H; ++r) {
    const int32_t* a = m + int64_t(r) * W;
    if (W < 2 || !any_jump(a, a + 1, W - 1, half)) continue;
    for (int32_t c = 0; c + 1 < W; ++c)
      if (jump(a[c], a[c + 1], half) && !on_pair(int64_t(r) * W + c)) return;
  }
}

// Whether rows r0 .. r1 - 1 hold a discontinuity, with the row below each (where there is one).
bool rows_hold_jump(const datamat* out, int32_t F, int32_t r0, int32_t r1) {
  const int32_t W = out->window.width, H = out->window.height;
  const int64_t half = F / 2;
  for (int32_t r = r0; r < r1; ++r) {
    const int32_t* a = out->matrix + int64_t(r) * W;
    if (r + 1 < H && any_jump(a, a + W, W, half)) return true;
    if (W > 1 && any_jump(a, a + 1, W - 1, half)) return true;
  }
  return false;
}

}  // namespace

int cn_find_discontinuity(const datamat* out, int32_t F) {
  // Only whether there is one is asked, so large maps are looked at in bands side by side.
  const int32_t W = out->window.width, H = out->window.height;
  std::atomic<bool> found{false};
  auto bands = [&](int32_t first, int32_t end) {
    if (!found.load(std::memory_order_relaxed) && rows_hold_jump(out, F, first, end))
      found.store(true, std::memory_order_relaxed);
  };
  if (u_parallel_threads() > 1 && int64_t(W) * H >= kBandedFloodPoints) u_parallel_bands(H, kFloodBandRows, bands);
  else bands(0, H);
  return found ? ERR_EXITED_WITH_DISCONTINUITY : 0;
}

int cn_delete_discontinuous_regions(datamat* out, shortmat* ids, regionInfo* regions, int32_t F,
                                    int32_t* count) {
  const cnGrid g{out->matrix, out->window.width, out->matrix, ids->matrix, out->window.width,
                 out->window.height};
  bool deleted = false;
  scan_discontinuities(out, F, [&](int64_t at) {
    const int16_t id = ids->matrix[at];
    regionInfo* rec = std::find_if(regions, regions + *count, [id](const regionInfo& r) { return r.region == id; });
    if (rec == regions + *count) return true;
    cn_delete_region(g, rec);
    std::memmove(rec, rec + 1, size_t(regions + *count - (rec + 1)) * sizeof(regionInfo));
    --*count;
    deleted = true;
    return true;
  });
  return deleted ? ERR_DELETED_DISCONTINUOUS_REGIONS : 0;
}

int cn_check_discontinuities(datamat* out, shortmat* ids, regionInfo* regions, int32_t discon_action,
                             int phase_res, int32_t* count) {
  const int32_t F = cn_counts_per_fringe(phase_res);
  switch (discon_action) {
    case 0: return cn_delete_discontinuous_regions(out, ids, regions, F, count);
    case 1:
    case 2: return cn_find_discontinuity(out, F);
    default: return 0;
  }
}
