#include "core/region/hole_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/map/map_statistics.h"
#include "core/phase/region_label.h"
#include "core/phase/region_list.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

inline bool valid(int32_t v) { return v < kNoDataMin; }
// (a + b) / 2 truncated toward zero, without leaving 32 bits: the floor of the half sum, then one
// up when the sum is odd and negative.
inline int32_t mean2(int32_t a, int32_t b) {
  const int32_t h = (a >> 1) + (b >> 1) + (a & b & 1);
  return h + ((a ^ b) & 1 & -int32_t(h < 0));
}

// Fills the holes of rows r0 .. r1, columns c0 .. c1, that lie between two valid neighbours at
// offsets -step and +step. A neighbour filled in the same pass can never serve: it would have
// needed the hole as its own valid neighbour. So every point depends only on values as they were,
// and a row can be computed into a buffer (where the compiler vectorises it) and copied back.
int32_t fill_between(datamat* m, int r0, int r1, int c0, int c1, int64_t step) {
  constexpr int kChunk = 1024;
  const int64_t W = m->window.width;
  int32_t n = 0;
  int32_t out[kChunk];
  for (int r = r0; r <= r1; ++r) {
    int32_t* p = m->matrix + r * W;
    for (int a0 = c0; a0 <= c1; a0 += kChunk) {
      const int len = std::min(kChunk, c1 - a0 + 1);
      const int32_t* v = p + a0;
      const int32_t* before = v - step;
      const int32_t* after = v + step;
      int32_t filled = 0;
      for (int i = 0; i < len; ++i) {
        const int32_t a = before[i], b = after[i];
        const bool fill = (v[i] == kNoData) & valid(a) & valid(b);
        out[i] = fill ? mean2(a, b) : v[i];
        filled += fill;
      }
      if (filled) std::memcpy(p + a0, out, size_t(len) * sizeof(int32_t));
      n += filled;
    }
  }
  return n;
}

int32_t fill_rows(datamat* m, bool all_rows) {
  if (!m || !m->matrix) return 0;
  const int W = m->window.width, H = m->window.height;
  if (W < 3 || H < (all_rows ? 1 : 3)) return 0;
  return all_rows ? fill_between(m, 0, H - 1, 1, W - 2, 1) : fill_between(m, 1, H - 2, 1, W - 2, 1);
}

int32_t fill_cols(datamat* m, bool all_cols) {
  if (!m || !m->matrix) return 0;
  const int W = m->window.width, H = m->window.height;
  if (H < 3 || W < (all_cols ? 1 : 3)) return 0;
  return all_cols ? fill_between(m, 1, H - 2, 0, W - 1, W) : fill_between(m, 1, H - 2, 1, W - 2, W);
}

// Temporary records released on every path.
struct Temps {
  shortmat ids;
  regionList list{0, nullptr};
  Temps() { dm_init_short(&ids); }
  ~Temps() {
    dm_free_short(&ids);
    region_list_empty(&list);
  }
  Temps(const Temps&) = delete;
  Temps& operator=(const Temps&) = delete;
};

// Writes into the region's hole points (those holding its id) the value that at(x, y) gives.
template <typename At>
void fill_region(datamat* m, const shortmat& ids, const regionInfo& r, At at) {
  for (int y = r.ymin; y <= r.ymax; ++y) {
    int32_t* p = mt_data_elem(m, 0, int16_t(y)) - m->window.x;
    const int16_t* id = mt_i16_ptr_at(&ids, 0, int16_t(y)) - ids.window.x;
    for (int x = r.xmin; x <= r.xmax; ++x)
      if (id[x] == r.region && p[x] == kNoData) p[x] = at(x, y);
  }
}

int fill_data_holes(datamat* m, int32_t limit, bool areal) {
  if (limit == 0) return 0;
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  const bool unlimited = limit == -1 || (areal && limit == -2);
  const windowInfo& w = m->window;
  const int64_t all = int64_t(w.width) * w.height;
  int32_t count;
  if (int err = mt_count_valid(m, nullptr, &count)) return err;
  if (count == all) return 0;
  count += areal ? mt_fill_holes_rows_all(m) + mt_fill_holes_cols_all(m) : mt_fill_single_holes(m);
  if (count == all) return 0;
  count += mt_fill_holes_diag(m);
  if (count == all) return 0;

  // The regions of the bad-point map (the invalid points of the map), ordered by size. They are
  // labelled straight from the map's validity, which gives the regions that the bad-point map's
  // region search would give without building that map.
  Temps t;
  t.ids.window = w;
  if (int err = dm_alloc_short(&t.ids)) return err;
  for (int64_t i = 0; i < all; ++i) t.ids.matrix[i] = valid(m->matrix[i]) ? kNoRegion : region_label::kMember;
  connectParms p{};
  p.min_area_pixels = 1;
  p.max_area_pixels = 2147483647;
  p.order_by_size = 1;
  if (int err = region_label::label(&t.ids, p, &t.list)) return err;

  const int x0 = w.x, y0 = w.y, W = w.width, H = w.height;
  for (int32_t k = 0; k < t.list.count; ++k) {
    const regionInfo r = t.list.items[k];
    const int bw = r.xmax - r.xmin + 1, bh = r.ymax - r.ymin + 1;
    if (!unlimited && r.npoints > limit) continue;
    if (r.xmin == x0 && r.ymin == y0 && bw == W && bh == H) continue;
    if (areal && limit == -2 && (r.xmin == x0 || r.ymin == y0 || r.xmax == x0 + W - 1 || r.ymax == y0 + H - 1))
      continue;
    // A frame around the region: one pixel (the areal filter), or one before and three after it,
    // short of the map's last two columns and rows.
    const int fx = std::max(r.xmin - 1, x0), fy = std::max(r.ymin - 1, y0);
    const int fw = areal ? std::min(bw + 2, x0 + W - fx) : std::min(bw + 4, x0 + W - 2 - fx);
    const int fh = areal ? std::min(bh + 2, y0 + H - fy) : std::min(bh + 4, y0 + H - 2 - fy);
    if (fw <= 0 || fh <= 0) continue;
    const windowInfo fit_w{int16_t(fx), int16_t(fy), int16_t(fw), int16_t(fh)};
    surfInfo fit;
    if (r.npoints >= 2 && fi_fit_poly_surf(m, &fit_w, FIT_CYLINDER, &fit, nullptr) == 0) {
      fill_region(m, t.ids, r, [&](int x, int y) {
        int32_t v;
        mt_fit_value_at(&fit, x, y, &v);
        return v;
      });
      continue;
    }
    double mean;
    if (mt_mean(m, &fit_w, &mean) == 0) {
      const int32_t v = int32_t(std::trunc(mean));
      fill_region(m, t.ids, r, [v](int, int) { return v; });
    }
  }
  return 0;
}

}  // namespace

int mt_good_bad_segementation(const datamat* m, datamat* out, int32_t bad, int32_t good) {
  if (!m || !out || !m->matrix || !out->matrix) return ERR_BAD_PARAM;
  if (wn_compare(&m->window, &out->window) != WN_EQUAL) {
    tb_printf("mt_good_bad_segementation: windows not matched\n");
    return ERR_WINDOWS_MISMATCHED;
  }
  const int64_t n = int64_t(m->window.width) * m->window.height;
  for (int64_t i = 0; i < n; ++i) out->matrix[i] = valid(m->matrix[i]) ? good : bad;
  return 0;
}

int mt_bad_point_map(const datamat* m, datamat* out) { return mt_good_bad_segementation(m, out, 1, kNoData); }

int32_t mt_fill_holes_rows(datamat* m) { return fill_rows(m, false); }
int32_t mt_fill_holes_cols(datamat* m) { return fill_cols(m, false); }
int32_t mt_fill_holes_rows_all(datamat* m) { return fill_rows(m, true); }
int32_t mt_fill_holes_cols_all(datamat* m) { return fill_cols(m, true); }
int32_t mt_fill_single_holes(datamat* m) { return mt_fill_holes_rows(m) + mt_fill_holes_cols(m); }

int32_t mt_fill_holes_diag(datamat* m) {
  if (!m || !m->matrix) return 0;
  const int W = m->window.width, H = m->window.height;
  if (W < 3 || H < 3) return 0;
  int32_t n = 0;
  for (int r = 1; r < H - 1; ++r) {
    int32_t* up = m->matrix + int64_t(r - 1) * W;
    int32_t* p = up + W;
    int32_t* down = p + W;
    for (int c = 1; c < W - 1; ++c) {
      if (p[c] != kNoData) continue;
      const int32_t ul = up[c - 1], ur = up[c + 1], ll = down[c - 1], lr = down[c + 1];
      if (valid(ur) && valid(ll) && !valid(ul) && !valid(lr)) {
        p[c] = mean2(ur, ll);
        ++n;
      } else if (valid(ul) && valid(lr) && !valid(ur) && !valid(ll)) {
        p[c] = mean2(ul, lr);
        ++n;
      }
    }
  }
  return n;
}

int mt_fill_data_holes(datamat* m, int32_t limit) { return fill_data_holes(m, limit, false); }
int mt_fill_data_holes2(datamat* m, int32_t limit) { return fill_data_holes(m, limit, true); }
