/*
 * Smooths a window of a map with a box mean that leaves out neighbours far from the centre value,
 * so steps in the data stay sharp. The core copies the window into a padded map, lets Pass work
 * out the local means from that copy, and only then has mt_filter_combine write into the map. The
 * means thus come from unfiltered values, whichever row is done first.
 */
#include "core/map/avg_filter.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/map/filter_combine.h"
#include "core/record_owner.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace {

constexpr int32_t kLastValid = int32_t(kNoData) - 1;
constexpr int64_t kNear = 65535;

// The window's values with a margin of hx columns and hy rows of no data all round (the filters'
// padded map), so that a box cut at the window's edges reads no data where it leaves the window,
// and the terms that remain are added in the same order.
struct Padded {
  const datamat* d = nullptr;
  int32_t w = 0, h = 0, hx = 0, hy = 0;
  const int32_t* row(int32_t y) const { return d->matrix + int64_t(y) * d->window.width; }
};

// Bands share the padded map, which is only read, and out, where each band writes just its own
// rows; sums, counts and limits are local to the call.
struct Pass {
  const Padded* p;
  int32_t box_w, box_h, least;
  std::vector<int32_t>* out;  // the local means, window-sized
  void operator()(int32_t first, int32_t end) const {
    const int32_t W = p->w;
    std::vector<float> sum(static_cast<size_t>(W));
    const size_t n_cols = static_cast<size_t>(W);
    std::vector<int32_t> count(n_cols), lo(n_cols), hi(n_cols);
    for (int32_t y = first; y < end; ++y) {
      const int32_t* centre = p->row(y + p->hy) + p->hx;
      // The accepted range of each pixel's neighbours: within 65535 of the centre and holding data.
      for (int32_t x = 0; x < W; ++x) {
        // 64 bits, since c - 65535 can fall below INT32_MIN. A centre without data is not tested
        // here: mt_filter_combine blanks its pixel whatever mean it gets.
        const int64_t c = centre[x];
        lo[size_t(x)] = int32_t(std::max<int64_t>(c - kNear, INT32_MIN));
        hi[size_t(x)] = int32_t(std::min<int64_t>(c + kNear, kLastValid));
        sum[size_t(x)] = 0.0f;
        count[size_t(x)] = 0;
      }
      float* s = sum.data();
      int32_t* n = count.data();
      const int32_t* l = lo.data();
      const int32_t* h = hi.data();
      for (int32_t v = 0; v < box_h; ++v) {
        const int32_t* src = p->row(y + v);
        for (int32_t u = 0; u < box_w; ++u) {
          const int32_t* d = src + u;
          // Adds one box cell to the whole row of pixels before taking the next, so each pixel
          // gets its terms in box order; float sums past 2^24 can depend on that order.
          for (int32_t x = 0; x < W; ++x) {
            const int32_t val = d[x];
            const bool ok = val >= l[x] && val <= h[x];
            s[x] += ok ? float(val) : 0.0f;
            n[x] += ok ? 1 : 0;
          }
        }
      }
      int32_t* o = &(*out)[size_t(y) * size_t(W)];
      // For a 3 x 3 box least is 9 / 8 = 1, so two values are needed. As least is not negative, n
      // is at least 1 in the division.
      for (int32_t x = 0; x < W; ++x) o[x] = n[x] > least ? int32_t(s[x] / float(n[x])) : int32_t(kNoData);
    }
  }
};

}  // namespace

int mt_filter_average_near_core(datamat* m, const windowInfo* w, int box_w, int box_h, int mode, int pad) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  box_w += box_w % 2 == 0 ? 1 : 0;
  box_h += box_h % 2 == 0 ? 1 : 0;
  if (box_w < 1 || box_h < 1 || box_w > 50 || box_h > 50) return ERR_PARAM_OUT_OF_RANGE;
  const windowInfo win = w ? *w : m->window;
  if (!wn_inside(&win, &m->window)) return ERR_IMPROPER_WINDOW;
  const int32_t W = win.width, H = win.height;
  // Must precede mt_filter_pad, which answers an empty window with an error.
  if (W <= 0 || H <= 0) return 0;
  DataOwner padded;
  if (int e = mt_filter_pad(m, &win, &padded.m, box_w, box_h)) return e;
  Padded p{&padded.m, W, H, box_w / 2, box_h / 2};
  std::vector<int32_t> mean;
  std::vector<int32_t*> rows, means;
  try {
    mean.resize(size_t(W) * size_t(H));
    rows.resize(size_t(H));
    means.resize(size_t(H));
  } catch (const std::bad_alloc&) {
    return ERR_NO_MEM;
  }
  Pass pass{&p, box_w, box_h, box_w * box_h / 8, &mean};
  u_parallel_bands(H, std::max(1, 4096 / std::max(W, 1)), pass);
  mt_get_data_rows(m, &win, rows.data());
  for (int32_t y = 0; y < H; ++y) means[size_t(y)] = &mean[size_t(y) * size_t(W)];
  mt_filter_combine(rows.data(), means.data(), W, H, p.hx, p.hy, mode, pad);
  return 0;
}

int mt_filter_average_near(datamat* m, const windowInfo* w, int box_w, int box_h, int mode, int pad) {
  if (box_w > 50 || box_h > 50) return ERR_PARAM_OUT_OF_RANGE;
  return mt_filter_average_near_core(m, w, box_w, box_h, mode, pad);
}
