// The moving-window median. The kernel's values are kept as a histogram over the ranks of the
// window's distinct values (the values are sorted once per call), with a three-level bit index of
// the ranks present. Each step of the kernel moves kh values out and kh in, and the median pointer
// (a rank and the count of values below it) moves by at most kh values, each move found through
// the bit index in a few word operations: the cost per point grows with the kernel's height, not
// its area. The result is the middle value of the sorted valid values of the kernel, or for an
// even count the mean of the two middle ones truncated toward zero.
#include <bit>
#include <cstring>

#include "analysis/matrix_filter.h"
#include "analysis/matrix_filter_work.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix_loops.h"

namespace {

using mt_filter::Work;
using mt_loops::Scratch;

constexpr uint32_t kNoRank = 0xFFFFFFFFu;

// Ranks of the valid values of a window: rank[i] for the point i (row-major), kNoRank where the
// point has no data, and value[r] for each rank, ascending and distinct.
struct Ranks {
  uint32_t* rank = nullptr;
  int32_t* value = nullptr;
  uint32_t distinct = 0;
  ~Ranks() {
    if (rank) dm_free(rank);
    if (value) dm_free(value);
  }
};

// Least-significant-digit radix sort of (key, point) pairs on 16-bit digits of the key.
int build_ranks(int32_t* const* rows, int W, int H, Ranks* out) {
  const size_t n_points = size_t(W) * size_t(H);
  out->rank = static_cast<uint32_t*>(dm_alloc(n_points * sizeof(uint32_t)));
  if (!out->rank) return ERR_NO_MEM;
  size_t n = 0;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) n += rows[r][c] < kNoDataMin;
  out->value = static_cast<int32_t*>(dm_alloc((n > 0 ? n : 1) * sizeof(int32_t)));
  uint64_t* a = static_cast<uint64_t*>(dm_alloc((n > 0 ? n : 1) * sizeof(uint64_t) * 2));
  uint32_t* counts = static_cast<uint32_t*>(dm_alloc(65536 * sizeof(uint32_t)));
  if (!out->value || !a || !counts) {
    if (a) dm_free(a);
    if (counts) dm_free(counts);
    return ERR_NO_MEM;
  }
  uint64_t* b = a + n;
  // Key in the high half (sign bit flipped, so unsigned order is signed order), point index low.
  size_t k = 0;
  for (int r = 0; r < H; ++r) {
    const int32_t* row = rows[r];
    const uint64_t base = uint64_t(r) * uint64_t(W);
    for (int c = 0; c < W; ++c) {
      out->rank[base + c] = kNoRank;
      if (row[c] < kNoDataMin) a[k++] = (uint64_t(uint32_t(row[c]) ^ 0x80000000u) << 32) | (base + c);
    }
  }
  for (int shift = 32; shift < 64; shift += 16) {
    std::memset(counts, 0, 65536 * sizeof(uint32_t));
    for (size_t i = 0; i < n; ++i) ++counts[(a[i] >> shift) & 0xFFFF];
    uint32_t sum = 0;
    for (int d = 0; d < 65536; ++d) {
      const uint32_t c = counts[d];
      counts[d] = sum;
      sum += c;
    }
    for (size_t i = 0; i < n; ++i) b[counts[(a[i] >> shift) & 0xFFFF]++] = a[i];
    uint64_t* t = a;
    a = b;
    b = t;
  }
  uint32_t d = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t key = uint32_t(a[i] >> 32);
    if (i == 0 || key != uint32_t(a[i - 1] >> 32)) out->value[d++] = int32_t(key ^ 0x80000000u);
    out->rank[a[i] & 0xFFFFFFFFu] = d - 1;
  }
  out->distinct = d;
  dm_free(a < b ? a : b);
  dm_free(counts);
  return 0;
}

// Counts of the ranks present in the kernel with a three-level bit index: level 1 has a bit per
// rank, level 2 a bit per nonzero level-1 word, level 3 a bit per nonzero level-2 word.
class RankHistogram {
 public:
  explicit RankHistogram(uint32_t distinct) {
    n1_ = (size_t(distinct) + 63) / 64;
    n2_ = (n1_ + 63) / 64;
    n3_ = (n2_ + 63) / 64;
    const size_t words = n1_ + n2_ + n3_;
    cnt_ = static_cast<uint16_t*>(dm_alloc((distinct > 0 ? distinct : 1) * sizeof(uint16_t)));
    b1_ = static_cast<uint64_t*>(dm_alloc((words > 0 ? words : 1) * sizeof(uint64_t)));
    if (!cnt_ || !b1_) return;
    std::memset(cnt_, 0, size_t(distinct) * sizeof(uint16_t));
    std::memset(b1_, 0, words * sizeof(uint64_t));
    b2_ = b1_ + n1_;
    b3_ = b2_ + n2_;
  }
  ~RankHistogram() {
    if (cnt_) dm_free(cnt_);
    if (b1_) dm_free(b1_);
  }
  RankHistogram(const RankHistogram&) = delete;
  RankHistogram& operator=(const RankHistogram&) = delete;
  bool ok() const { return cnt_ && b1_; }
  uint32_t count(uint32_t q) const { return cnt_[q]; }

  void add(uint32_t q) {
    if (cnt_[q]++ != 0) return;
    const size_t i1 = q >> 6;
    if (b1_[i1] == 0) {
      const size_t i2 = i1 >> 6;
      if (b2_[i2] == 0) b3_[i2 >> 6] |= uint64_t(1) << (i2 & 63);
      b2_[i2] |= uint64_t(1) << (i1 & 63);
    }
    b1_[i1] |= uint64_t(1) << (q & 63);
  }
  void remove(uint32_t q) {
    if (--cnt_[q] != 0) return;
    const size_t i1 = q >> 6;
    b1_[i1] &= ~(uint64_t(1) << (q & 63));
    if (b1_[i1] != 0) return;
    const size_t i2 = i1 >> 6;
    b2_[i2] &= ~(uint64_t(1) << (i1 & 63));
    if (b2_[i2] == 0) b3_[i2 >> 6] &= ~(uint64_t(1) << (i2 & 63));
  }
  // Smallest rank present at or above q; the caller knows one exists.
  uint32_t next(uint32_t q) const {
    size_t i1 = q >> 6;
    uint64_t w = b1_[i1] & (~uint64_t(0) << (q & 63));
    if (w) return uint32_t(i1 * 64 + std::countr_zero(w));
    i1 = first_at_or_above(b2_, b3_, n2_, n3_, i1 + 1);
    return uint32_t(i1 * 64 + std::countr_zero(b1_[i1]));
  }
  // Largest rank present at or below q; the caller knows one exists.
  uint32_t prev(uint32_t q) const {
    size_t i1 = q >> 6;
    uint64_t w = b1_[i1] & (~uint64_t(0) >> (63 - (q & 63)));
    if (w) return uint32_t(i1 * 64 + 63 - std::countl_zero(w));
    i1 = last_at_or_below(b2_, b3_, i1 - 1);
    return uint32_t(i1 * 64 + 63 - std::countl_zero(b1_[i1]));
  }

 private:
  // First set index >= j of a bit level `lv` (n words) indexed by `up` (m words).
  static size_t first_at_or_above(const uint64_t* lv, const uint64_t* up, size_t n, size_t m, size_t j) {
    size_t i = j >> 6;
    if (i < n) {
      const uint64_t w = lv[i] & (~uint64_t(0) << (j & 63));
      if (w) return i * 64 + std::countr_zero(w);
    }
    for (size_t u = i + 1; u < n;) {
      // Skip empty words of lv through the level above.
      const size_t ui = u >> 6;
      if (ui >= m) break;
      const uint64_t uw = up[ui] & (~uint64_t(0) << (u & 63));
      if (uw) {
        const size_t wi = ui * 64 + std::countr_zero(uw);
        return wi * 64 + std::countr_zero(lv[wi]);
      }
      u = (ui + 1) * 64;
    }
    return 0;  // not reached: a present rank exists
  }
  static size_t last_at_or_below(const uint64_t* lv, const uint64_t* up, size_t j) {
    size_t i = j >> 6;
    const uint64_t w = lv[i] & (~uint64_t(0) >> (63 - (j & 63)));
    if (w) return i * 64 + 63 - std::countl_zero(w);
    for (size_t u = i; u-- > 0;) {
      const size_t ui = u >> 6;
      const uint64_t uw = up[ui] & (~uint64_t(0) >> (63 - (u & 63)));
      if (uw) {
        const size_t wi = ui * 64 + 63 - std::countl_zero(uw);
        return wi * 64 + 63 - std::countl_zero(lv[wi]);
      }
      u = ui * 64;
    }
    return 0;  // not reached
  }

  uint16_t* cnt_ = nullptr;
  uint64_t* b1_ = nullptr;
  uint64_t* b2_ = nullptr;
  uint64_t* b3_ = nullptr;
  size_t n1_ = 0, n2_ = 0, n3_ = 0;
};

}  // namespace

int mt_filter_median_core(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges) {
  Work work(d, w);
  if (work.err()) return work.err();
  const int W = work.width(), H = work.height();
  const int hx = kw / 2, hy = kh / 2;
  const uint32_t full = uint32_t(kw) * uint32_t(kh);
  if (H >= kh && W >= kw) {
    Ranks ranks;
    int err = build_ranks(work.data(), W, H, &ranks);
    if (err) return err;
    RankHistogram hist(ranks.distinct);
    if (!hist.ok()) return ERR_NO_MEM;
    const uint32_t* rank = ranks.rank;
    const int32_t* value = ranks.value;
    for (int r = 0; r + kh <= H; ++r) {
      const uint32_t* top = rank + size_t(r) * size_t(W);
      // The first kernel of the row, gathered afresh.
      uint32_t n = 0;
      for (int k = 0; k < kh; ++k)
        for (int c = 0; c < kw; ++c) {
          const uint32_t q = top[size_t(k) * W + c];
          if (q != kNoRank) hist.add(q), ++n;
        }
      // Median pointer: rank p and the number of kernel values ranked below it.
      uint32_t p = 0, below = 0;
      const int32_t* centre = work.data()[r + hy] + hx;
      int32_t* dst = work.out()[r + hy] + hx;
      for (int c = 0; c + kw <= W; ++c) {
        if (c > 0) {
          const uint32_t* leave = top + (c - 1);
          const uint32_t* enter = top + (c + kw - 1);
          for (int k = 0; k < kh; ++k) {
            const uint32_t qo = leave[size_t(k) * W];
            if (qo != kNoRank) hist.remove(qo), --n, below -= qo < p;
            const uint32_t qi = enter[size_t(k) * W];
            if (qi != kNoRank) hist.add(qi), ++n, below += qi < p;
          }
        }
        const bool ok = keep_edges ? centre[c] < kNoDataMin : n == full;
        if (!ok) continue;
        // The value at sorted index t = (n - 1) / 2; for an even count also the one after it.
        const uint32_t t = (n - 1) / 2;
        while (below > t) {
          p = hist.prev(p - 1);
          below -= hist.count(p);
        }
        while (below + hist.count(p) <= t) {
          below += hist.count(p);
          p = hist.next(p + 1);
        }
        const int32_t v1 = value[p];
        if (n & 1) {
          dst[c] = v1;
        } else {
          const int32_t v2 = t + 1 < below + hist.count(p) ? v1 : value[hist.next(p + 1)];
          dst[c] = int32_t((int64_t(v1) + v2) / 2);
        }
      }
      // Empty the histogram for the next row.
      for (int k = 0; k < kh; ++k)
        for (int c = W - kw; c < W; ++c) {
          const uint32_t q = top[size_t(k) * W + c];
          if (q != kNoRank) hist.remove(q);
        }
      if (Work::aborted()) return ERR_TIDEBASE_ABORTED;
    }
  }
  work.finish(kw, kh, high_pass, keep_edges);
  return 0;
}
