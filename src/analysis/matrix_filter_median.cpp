// The moving-window median. The kernel's values are kept as a histogram over the ranks of the
// window's distinct values (the values are sorted once per call), with a three-level bit index of
// the ranks present. Each step of the kernel moves kh values out and kh in, and the median pointer
// (a rank and the count of values below it) moves by at most kh values, each move found through
// the bit index in a few word operations: the cost per point grows with the kernel's height, not
// its area. The result is the middle value of the sorted valid values of the kernel, or for an
// even count the mean of the two middle ones truncated toward zero. Kernels of 3 x 3, 5 x 5 and
// 7 x 7 go through comparator networks instead (median_small.cpp), which give the same values.
#include <bit>
#include <climits>
#include <cstring>

#include "analysis/matrix_filter.h"
#include "analysis/matrix_filter_work.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_loops.h"

namespace {

using mt_filter::Work;
using mt_loops::Scratch;

constexpr uint32_t kNoRank = 0xFFFFFFFFu;

// Ranks of the valid values of a window: rank[r * stride + c] for the point of row r, column c,
// kNoRank where the point has no data, and value[k] for each rank k, ascending and distinct. The
// stride is the width plus 16, so that the rows of a kernel column do not all fall into the same
// cache set when the width is a power of two.
// When the values span a range not much larger than their number, no rank map is made: a table
// over the range gives the rank of value v as table[v - lo].
struct Ranks {
  size_t stride = 0;
  uint32_t* rank = nullptr;
  uint32_t* table = nullptr;
  int64_t lo = 0;
  int32_t* value = nullptr;
  uint32_t distinct = 0;
  ~Ranks() {
    if (rank) dm_free(rank);
    if (table) dm_free(table);
    if (value) dm_free(value);
  }
};

// Least-significant-digit radix sort of (key, point) pairs on 16-bit digits of the key.
int build_ranks(int32_t* const* rows, int W, int H, bool want_map, Ranks* out) {
  size_t n = 0;
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const int32_t v = rows[r][c];
      if (v >= kNoDataMin) continue;
      ++n;
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
  // Values spread over a range not much larger than their number (the usual case of a measured
  // map) are ranked through a table over the range, without sorting.
  if (n > 0 && hi - lo < int64_t(n) + 65536) {
    const size_t range = size_t(hi - lo + 1);
    uint32_t* table = static_cast<uint32_t*>(dm_alloc(range * sizeof(uint32_t)));
    out->value = static_cast<int32_t*>(dm_alloc((n < range ? n : range) * sizeof(int32_t)));
    if (!table || !out->value) {
      if (table) dm_free(table);
      return ERR_NO_MEM;
    }
    std::memset(table, 0, range * sizeof(uint32_t));
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c)
        if (rows[r][c] < kNoDataMin) table[rows[r][c] - lo] = 1;
    uint32_t d = 0;
    for (size_t i = 0; i < range; ++i)
      if (table[i]) out->value[d] = int32_t(lo + int64_t(i)), table[i] = d++;
    out->table = table;
    out->lo = lo;
    out->distinct = d;
    if (!want_map) return 0;
    out->stride = size_t(W) + 16;
    out->rank = static_cast<uint32_t*>(dm_alloc(out->stride * size_t(H) * sizeof(uint32_t)));
    if (!out->rank) return ERR_NO_MEM;
    for (int r = 0; r < H; ++r) {
      const int32_t* row = rows[r];
      uint32_t* rk = out->rank + size_t(r) * out->stride;
      for (int c = 0; c < W; ++c) rk[c] = row[c] < kNoDataMin ? table[row[c] - lo] : kNoRank;
    }
    return 0;
  }
  out->stride = size_t(W) + 16;
  out->rank = static_cast<uint32_t*>(dm_alloc(out->stride * size_t(H) * sizeof(uint32_t)));
  if (!out->rank) return ERR_NO_MEM;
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
    for (int c = 0; c < W; ++c) {
      const uint64_t at = uint64_t(r) * out->stride + uint64_t(c);
      out->rank[at] = kNoRank;
      if (row[c] < kNoDataMin) a[k++] = (uint64_t(uint32_t(row[c]) ^ 0x80000000u) << 32) | at;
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

namespace mt_filter {

int median_filter(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges, bool clipped) {
  // The small kernels take a few milliseconds per million points: they keep copies of the rows
  // their kernels still read only.
  const bool small = small_median_kernel(kw, kh);
  // The window's sizes ahead of the work, for the number of threads (which decides the copies).
  const windowInfo& win = w ? *w : d->window;
  const int shares = small ? small_median_shares(Span(win.width, win.height, kw, kh, clipped)) : 1;
  Work work(d, w, high_pass, small ? kh + 1 : 0, shares, kh / 2);
  if (work.err()) return work.err();
  const int W = work.width(), H = work.height();
  const Span sp(W, H, kw, kh, clipped);
  const int hx = sp.hx, hy = sp.hy;
  const uint32_t full = uint32_t(kw) * uint32_t(kh);
  if (!sp.empty() && small) {
    if (int err = small_median(work, sp, kw, kh, keep_edges != 0, shares)) return err;
  } else if (!sp.empty()) {
    Ranks ranks;
    // A short kernel reads its columns straight from the data; a tall one reads them from a rank
    // map whose row stride keeps the column's rows out of one another's cache sets.
    int err = build_ranks(work.data(), W, H, kh > 8, &ranks);
    if (err) return err;
    RankHistogram hist(ranks.distinct);
    if (!hist.ok()) return ERR_NO_MEM;
    const int32_t* value = ranks.value;
    // The kernel's columns are read from the rank map, or straight from the data through the table.
    auto run = [&](auto rank_at) -> int {
    for (int r = sp.row_lo; r < sp.row_hi; ++r) {
      const int r0 = r - hy > 0 ? r - hy : 0, r1 = r + hy < H ? r + hy : H - 1;
      const int rows = r1 - r0 + 1;
      uint32_t n = 0;
      auto add_col = [&](int c) {
        for (int k = 0; k < rows; ++k) {
          const uint32_t q = rank_at(r0 + k, c);
          if (q != kNoRank) hist.add(q), ++n;
        }
      };
      // The first kernel of the row, gathered afresh; columns [first, last] are in the histogram.
      int first = sp.col_lo - hx > 0 ? sp.col_lo - hx : 0, last = first - 1;
      while (last + 1 < sp.col_lo + hx && last + 1 < W) add_col(++last);
      // Median pointer: rank p and the number of kernel values ranked below it.
      uint32_t p = 0, below = 0;
      int32_t* dst = work.begin_row(r);
      const int32_t* centre = work.data()[r];
      for (int c = sp.col_lo; c < sp.col_hi; ++c) {
        if (c + hx < W && c + hx > last) {
          ++last;
          for (int k = 0; k < rows; ++k) {
            const uint32_t q = rank_at(r0 + k, last);
            if (q != kNoRank) hist.add(q), ++n, below += q < p;
          }
        }
        for (; first < c - hx; ++first) {
          for (int k = 0; k < rows; ++k) {
            const uint32_t q = rank_at(r0 + k, first);
            if (q != kNoRank) hist.remove(q), --n, below -= q < p;
          }
        }
        const bool ok = keep_edges ? centre[c] < kNoDataMin : n == full;
        dst[c] = kNoData;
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
      for (int c = first; c <= last; ++c) {
        for (int k = 0; k < rows; ++k) {
          const uint32_t q = rank_at(r0 + k, c);
          if (q != kNoRank) hist.remove(q);
        }
      }
      work.end_row(r, sp.col_lo, sp.col_hi);
      if (Work::aborted()) return ERR_TIDEBASE_ABORTED;
    }
    return 0;
    };
    if (!ranks.rank) {
      const uint32_t* table = ranks.table;
      const int64_t lo = ranks.lo;
      int32_t* const* in = work.data();
      err = run([in, table, lo](int y, int c) {
        const int32_t v = in[y][c];
        return v < kNoDataMin ? table[v - lo] : kNoRank;
      });
    } else {
      const uint32_t* rank = ranks.rank;
      const size_t S = ranks.stride;
      err = run([rank, S](int y, int c) { return rank[size_t(y) * S + size_t(c)]; });
    }
    if (err) return err;
  }
  work.finish(kw, kh, keep_edges == 0 || !clipped);
  return 0;
}

}  // namespace mt_filter
