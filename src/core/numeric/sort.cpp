#include "core/numeric/sort.h"

#include "core/numeric/hybrid_sort.h"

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
