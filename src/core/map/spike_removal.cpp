#include "core/map/spike_removal.h"

#include <cstring>

#include "core/errors.h"
#include "core/map/matrix_loops.h"

namespace {

// First row (or column) of the 3-point block of index i in a range of n >= 3: centred, moved
// inward at both ends.
inline int block_start(int i, int n) {
  const int s = i - 1;
  return s < 0 ? 0 : (s > n - 3 ? n - 3 : s);
}

}  // namespace

int mt_remove_spikes(datamat* m, int32_t threshold) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  const int W = m->window.width, H = m->window.height;
  if (W <= 2 || H <= 2) return 0;
  // The copy, and per-column sums and counts of the valid values of the block's three rows. Sums
  // are 64-bit: eight values near the 32-bit limits would overflow a 32-bit sum.
  const int64_t n = int64_t(W) * H;
  if (n > INT32_MAX) return ERR_NO_MEM;
  mt_loops::Scratch<int32_t> copy{int32_t(n)};
  mt_loops::Scratch<int64_t> col_sum(W);
  mt_loops::Scratch<int32_t> col_cnt(W);
  if (!copy.p || !col_sum.p || !col_cnt.p) return ERR_NO_MEM;
  std::memcpy(copy.p, m->matrix, size_t(n) * sizeof(int32_t));
  const int64_t t = threshold;
  for (int r = 0; r < H; ++r) {
    const int32_t* b0 = copy.p + int64_t(block_start(r, H)) * W;
    const int32_t* b1 = b0 + W;
    const int32_t* b2 = b1 + W;
    for (int c = 0; c < W; ++c) {
      const int32_t v0 = b0[c], v1 = b1[c], v2 = b2[c];
      const bool k0 = v0 < kNoDataMin, k1 = v1 < kNoDataMin, k2 = v2 < kNoDataMin;
      col_sum.p[c] = int64_t(k0 ? v0 : 0) + (k1 ? v1 : 0) + (k2 ? v2 : 0);
      col_cnt.p[c] = int32_t(k0) + k1 + k2;
    }
    const int32_t* src = copy.p + int64_t(r) * W;
    int32_t* dst = m->matrix + int64_t(r) * W;
    for (int c = 0; c < W; ++c) {
      const int32_t v = src[c];
      if (v >= kNoDataMin) continue;
      const int bc = block_start(c, W);
      // The point itself always lies in its block.
      const int64_t s = col_sum.p[bc] + col_sum.p[bc + 1] + col_sum.p[bc + 2] - v;
      const int32_t k = col_cnt.p[bc] + col_cnt.p[bc + 1] + col_cnt.p[bc + 2] - 1;
      if (k < 4) continue;
      int64_t dev = int64_t(v) - s / k;
      if (dev < 0) dev = -dev;
      if (dev > t) dst[c] = kNoData;
    }
  }
  return 0;
}
