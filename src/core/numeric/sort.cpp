#include "core/numeric/sort.h"

#include "core/numeric/hybrid_sort.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/system/parallel_bands.h"

namespace {

struct Ascending {
  template <typename T>
  bool operator()(const T& x, const T& y) const {
    return x < y;
  }
};
struct Descending {
  template <typename T>
  bool operator()(const T& x, const T& y) const {
    return y < x;
  }
};

template <typename T>
int sort_up(T* a, int32_t n) {
  ts_sort::hybrid_sort(a, n, Ascending{}, true);
  return 0;
}
template <typename T>
int sort_down(T* a, int32_t n) {
  ts_sort::hybrid_sort(a, n, Descending{}, false);
  return 0;
}

}  // namespace

int u_sort_ushort(uint16_t* a, int32_t n) { return sort_up(a, n); }
int u_sort_ushort_desc(uint16_t* a, int32_t n) { return sort_down(a, n); }
int u_sort_int(int32_t* a, int32_t n) { return sort_up(a, n); }
int u_sort_int_desc(int32_t* a, int32_t n) { return sort_down(a, n); }
int u_sort_long(int32_t* a, int32_t n) { return sort_up(a, n); }
int u_sort_long_desc(int32_t* a, int32_t n) { return sort_down(a, n); }
int u_sort_float(float* a, int32_t n) { return sort_up(a, n); }
int u_sort_float_desc(float* a, int32_t n) { return sort_down(a, n); }
int u_sort_double(double* a, int32_t n) { return sort_up(a, n); }
int u_sort_double_desc(double* a, int32_t n) { return sort_down(a, n); }

int u_insertion_sort_int(int32_t* a, int32_t n) {
  if (n > 0) ts_sort::insertion_sort(a, n, Ascending{});
  return 0;
}
int u_insertion_sort_int_desc(int32_t* a, int32_t n) {
  if (n > 0) ts_sort::insertion_sort(a, n, Descending{});
  return 0;
}

void u_radix_sort_int(int32_t* a, int32_t n, int32_t* scratch) {
  if (n <= 1) return;
  constexpr int kBits = 11, kBuckets = 1 << kBits;
  // Counts of all three digits in one pass; the sign bit is flipped so that negatives come first.
  static_assert(3 * kBits >= 32, "three digits cover 32 bits");
  uint32_t counts[3][kBuckets] = {};
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t u = uint32_t(a[i]) ^ 0x80000000u;
    ++counts[0][u & (kBuckets - 1)];
    ++counts[1][(u >> kBits) & (kBuckets - 1)];
    ++counts[2][u >> (2 * kBits)];
  }
  int32_t* src = a;
  int32_t* dst = scratch;
  for (int pass = 0; pass < 3; ++pass) {
    uint32_t* c = counts[pass];
    if (c[(uint32_t(a[0]) ^ 0x80000000u) >> (pass * kBits) & (kBuckets - 1)] == uint32_t(n)) continue;
    uint32_t sum = 0;
    for (int b = 0; b < kBuckets; ++b) {
      const uint32_t t = c[b];
      c[b] = sum;
      sum += t;
    }
    const int shift = pass * kBits;
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t u = uint32_t(src[i]) ^ 0x80000000u;
      dst[c[(u >> shift) & (kBuckets - 1)]++] = src[i];
    }
    int32_t* t = src;
    src = dst;
    dst = t;
  }
  if (src != a)
    for (int32_t i = 0; i < n; ++i) a[i] = src[i];
}

namespace {

// From this many values the sort is spread over the workers; below it the ranges' passes cost
// more than they share out.
constexpr int32_t kSpreadValues = int32_t(1) << 18;
// Pieces of the array that count and move their values on their own.
constexpr int32_t kPieceValues = int32_t(1) << 15;
// Ranges whose remaining bits are this few are sorted by counting their values.
constexpr int kCountedBits = 12;

}  // namespace

void u_radix_sort_int_spread(int32_t* a, int32_t n, int32_t* scratch) {
  if (n < kSpreadValues || u_parallel_threads() <= 1) return u_radix_sort_int(a, n, scratch);
  const int32_t pieces = std::min<int32_t>(256, (n + kPieceValues - 1) / kPieceValues);
  auto piece_begin = [&](int32_t p) { return int32_t(int64_t(n) * p / pieces); };
  // The values' least and greatest, then ranges of equal width below 256 of them.
  std::vector<int32_t> lo(static_cast<size_t>(pieces)), hi(static_cast<size_t>(pieces));
  auto extremes = [&](int32_t first, int32_t end) {
    for (int32_t p = first; p < end; ++p) {
      int32_t l = INT32_MAX, h = INT32_MIN;
      for (int32_t i = piece_begin(p); i < piece_begin(p + 1); ++i) {
        l = a[i] < l ? a[i] : l;
        h = a[i] > h ? a[i] : h;
      }
      lo[size_t(p)] = l;
      hi[size_t(p)] = h;
    }
  };
  u_parallel_bands(pieces, 1, extremes);
  const int32_t least = *std::min_element(lo.begin(), lo.end()), most = *std::max_element(hi.begin(), hi.end());
  const uint32_t span = uint32_t(most) - uint32_t(least);
  int shift = 0;
  while ((span >> shift) >= 256u) ++shift;
  const int32_t ranges = int32_t(span >> shift) + 1;
  auto range_of = [&](int32_t v) { return int32_t((uint32_t(v) - uint32_t(least)) >> shift); };
  // Each piece's count in each range, then where its values of each range go: the ranges in
  // order, a range's values in piece order.
  std::vector<int32_t> at(size_t(pieces) * size_t(ranges), 0);
  auto count = [&](int32_t first, int32_t end) {
    for (int32_t p = first; p < end; ++p) {
      int32_t* c = at.data() + size_t(p) * size_t(ranges);
      for (int32_t i = piece_begin(p); i < piece_begin(p + 1); ++i) ++c[range_of(a[i])];
    }
  };
  u_parallel_bands(pieces, 1, count);
  std::vector<int32_t> range_begin(size_t(ranges) + 1);
  int32_t sum = 0;
  for (int32_t r = 0; r < ranges; ++r) {
    range_begin[size_t(r)] = sum;
    for (int32_t p = 0; p < pieces; ++p) {
      int32_t& c = at[size_t(p) * size_t(ranges) + size_t(r)];
      const int32_t t = c;
      c = sum;
      sum += t;
    }
  }
  range_begin[size_t(ranges)] = n;
  auto move = [&](int32_t first, int32_t end) {
    for (int32_t p = first; p < end; ++p) {
      int32_t* c = at.data() + size_t(p) * size_t(ranges);
      for (int32_t i = piece_begin(p); i < piece_begin(p + 1); ++i) scratch[c[range_of(a[i])]++] = a[i];
    }
  };
  u_parallel_bands(pieces, 1, move);
  // Each range back into the array, sorted: by counting its values when few bits remain, else
  // by the radix sort through the array's own places.
  auto sort_ranges = [&](int32_t first, int32_t end) {
    std::vector<int32_t> counts;
    for (int32_t r = first; r < end; ++r) {
      const int32_t b = range_begin[size_t(r)], e = range_begin[size_t(r) + 1];
      if (e == b) continue;
      if (shift <= kCountedBits) {
        counts.assign(size_t(1) << shift, 0);
        const uint32_t mask = (uint32_t(1) << shift) - 1;
        for (int32_t i = b; i < e; ++i) ++counts[(uint32_t(scratch[i]) - uint32_t(least)) & mask];
        const uint32_t base = uint32_t(least) + (uint32_t(r) << shift);
        int32_t k = b;
        for (uint32_t j = 0; j <= mask; ++j)
          for (int32_t m = counts[j]; m > 0; --m) a[k++] = int32_t(base + j);
      } else {
        u_radix_sort_int(scratch + b, e - b, a + b);
        std::memcpy(a + b, scratch + b, sizeof(int32_t) * size_t(e - b));
      }
    }
  };
  u_parallel_bands(ranges, 1, sort_ranges);
}
