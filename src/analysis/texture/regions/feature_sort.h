// Internal to the feature analyses: sorting feature records by one property.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace feature_sort {

// Key of an entry without a value: it sorts before every real value.
constexpr double kMissing = -HUGE_VAL;

// Ascending by key(item) (a double; every field of the records converts exactly), equal keys in
// order of the records' y, then x, so the result never depends on the sort's handling of ties;
// direction 1 reverses the order afterwards.
template <typename T, typename Key>
void sort_items(T* items, int32_t n, int32_t direction, Key key) {
  if (!items || n <= 1) return;
  std::sort(items, items + n, [&key](const T& a, const T& b) {
    const double ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
  });
  if (direction == 1) std::reverse(items, items + n);
}

}  // namespace feature_sort
