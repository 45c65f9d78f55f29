/*
 * Sorts arrays of 16-bit, 32-bit, float and double values in place, in either direction. The
 * public functions are thin wrappers that pick an element type and hand a comparator to the
 * templates of core/hybrid_sort.h, and their result is 0 whatever the length.
 */
#include "core/sort.h"

#include "core/hybrid_sort.h"

namespace {

// Strict comparison: equal elements answer false both ways round, which a sorting order needs.
struct Ascending {
  template <typename T>
  bool operator()(const T& x, const T& y) const {
    return x < y;
  }
};
struct Descending {
  template <typename T>
  bool operator()(const T& x, const T& y) const {
    // Swapping the operands keeps the order strict; negating x < y would call equal elements out
    // of order.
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
  // The last argument goes with the comparator: true for rising, false for falling.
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
  // An empty or negative length never reaches the sort.
  if (n > 0) ts_sort::insertion_sort(a, n, Ascending{});
  return 0;
}
int u_insertion_sort_int_desc(int32_t* a, int32_t n) {
  if (n > 0) ts_sort::insertion_sort(a, n, Descending{});
  return 0;
}
