// The one in-place sort behind the typed sort family, written over an ordering predicate so the
// ascending and descending members share it. Included by the family and its tests only.
//
// Shape: an already-ordered check, a quicksort pass that leaves runs of 15 or fewer elements
// alone, and insertion sort over each such run. The pass picks its pivot as the median of the
// first, middle and last elements (of three such medians on longer runs) so ordered,
// reverse-ordered and organ-pipe sub-arrays split evenly; it
// recurses on the smaller side and loops on the larger, so the stack never holds more than
// log2(n) frames; and a sub-array that still splits badly after 2*log2(n) levels is heap-sorted,
// which bounds the work at O(n log n) for every input.
#pragma once
#include <cstdint>
#include <utility>

namespace ts_sort {

constexpr int32_t kShortRun = 15;
constexpr int32_t kNintherRun = 40;

// Moves strictly-after elements up one place, so equal elements keep their order.
template <typename T, typename Before>
void insertion_sort(T* a, int32_t n, Before before) {
  for (int32_t i = 1; i < n; ++i) {
    T x = a[i];
    int32_t j = i;
    while (j > 0 && before(x, a[j - 1])) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = x;
  }
}

template <typename T, typename Before>
void sift_down(T* a, int32_t root, int32_t n, Before before) {
  T x = a[root];
  for (;;) {
    int32_t child = 2 * root + 1;
    if (child >= n) break;
    if (child + 1 < n && before(a[child], a[child + 1])) ++child;
    if (!before(x, a[child])) break;
    a[root] = a[child];
    root = child;
  }
  a[root] = x;
}

template <typename T, typename Before>
void heap_sort(T* a, int32_t n, Before before) {
  for (int32_t i = n / 2; i-- > 0;) sift_down(a, i, n, before);
  for (int32_t end = n - 1; end > 0; --end) {
    std::swap(a[0], a[end]);
    sift_down(a, 0, end, before);
  }
}

// The index of the median of a[x], a[y] and a[z].
template <typename T, typename Before>
int32_t median_of(const T* a, int32_t x, int32_t y, int32_t z, Before before) {
  if (before(a[y], a[x])) {
    if (before(a[z], a[y])) return y;
    return before(a[z], a[x]) ? z : x;
  }
  if (before(a[z], a[x])) return x;
  return before(a[z], a[y]) ? z : y;
}

// Puts the pivot at the front, where the partition expects it: the median of the first, middle
// and last elements, and on longer runs the median of three such medians around those places
// (each partition leaves its old front element at one end of a part, which a median of the ends
// alone takes for the pivot again and again).
template <typename T, typename Before>
void median_to_front(T* a, int32_t n, Before before) {
  int32_t lo = 0, mid = n / 2, hi = n - 1;
  if (n >= kNintherRun) {
    const int32_t s = n / 8;
    lo = median_of(a, lo, lo + s, lo + 2 * s, before);
    mid = median_of(a, mid - s, mid, mid + s, before);
    hi = median_of(a, hi - 2 * s, hi - s, hi, before);
  }
  std::swap(a[0], a[median_of(a, lo, mid, hi, before)]);
}

// Partitions around a[0]; answers the pivot's final index k. Everything before k is not after
// the pivot, everything after k is not before it. The pivot at the front stops the downward scan,
// so no bound check is needed there, whatever the predicate does with unordered values.
template <typename T, typename Before>
int32_t partition(T* a, int32_t n, Before before) {
  const T pivot = a[0];
  int32_t i = 0, j = n, k;
  for (;;) {
    do {
      ++i;
    } while (i < n && before(a[i], pivot));
    while (before(pivot, a[j - 1])) --j;
    k = j - 1;
    if (k < i) break;
    std::swap(a[i], a[k]);
    j = k;
  }
  std::swap(a[0], a[k]);
  return k;
}

template <typename T, typename Before>
void quick_pass(T* a, int32_t n, Before before, int32_t budget) {
  while (n > kShortRun) {
    if (budget-- <= 0) {
      heap_sort(a, n, before);
      return;
    }
    median_to_front(a, n, before);
    int32_t k = partition(a, n, before);
    int32_t left = k, right = n - k - 1;
    if (left < right) {
      quick_pass(a, left, before, budget);
      a += k + 1;
      n = right;
    } else {
      quick_pass(a + k + 1, right, before, budget);
      n = left;
    }
  }
  insertion_sort(a, n, before);
}

inline int32_t depth_budget(int32_t n) {
  int32_t lg = 0;
  while (n > 1) {
    n >>= 1;
    ++lg;
  }
  return 2 * lg;
}

// Sorts a[0..n) so that no element is before its predecessor. With reverse_runs set, an input
// that is already in the opposite order is reversed instead of sorted.
template <typename T, typename Before>
void hybrid_sort(T* a, int32_t n, Before before, bool reverse_runs) {
  if (n <= 0) return;
  bool ordered = true, opposite = reverse_runs;
  for (int32_t k = 1; k < n && (ordered || opposite); ++k) {
    if (before(a[k], a[k - 1])) ordered = false;
    if (before(a[k - 1], a[k])) opposite = false;
  }
  if (ordered) return;
  if (opposite) {
    for (int32_t k = 0; k < n / 2; ++k) std::swap(a[k], a[n - 1 - k]);
    return;
  }
  quick_pass(a, n, before, depth_budget(n));
}

}  // namespace ts_sort
