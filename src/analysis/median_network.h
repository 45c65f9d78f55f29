// Comparator networks for the small-kernel median, built at compile time: Batcher's odd-even merge
// sort over the next power of two, cut to n inputs and to the outputs the median reads.
//
// The inputs past n are taken as larger than every input, so a comparator that reaches one of
// them never exchanges and is dropped. A backward pass then keeps only the comparators that feed
// a wanted output: the sorted places 0 .. last for a kernel that may hold no-data points (their
// median sits at a place that depends on the count), or the middle place alone for a full kernel.
// Internal to the median filter; no function here exists at run time.
#pragma once

namespace mt_median {

constexpr int kMaxInputs = 49;
constexpr int kMaxComparators = 600;  // Batcher's network over 64 inputs has 543

struct Network {
  int count = 0;
  int lo[kMaxComparators] = {};
  int hi[kMaxComparators] = {};
};

// Sorted places first .. last of n inputs.
constexpr Network make_network(int n, int first, int last) {
  int p2 = 1;
  while (p2 < n) p2 *= 2;
  Network all;
  for (int p = 1; p < p2; p *= 2)
    for (int k = p; k >= 1; k /= 2)
      for (int j = k % p; j + k < p2; j += 2 * k)
        for (int i = 0; i < k && i + j + k < p2; ++i)
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < n) {
            all.lo[all.count] = i + j;
            all.hi[all.count] = i + j + k;
            ++all.count;
          }
  bool wanted[kMaxInputs] = {};
  for (int i = first; i <= last; ++i) wanted[i] = true;
  bool keep[kMaxComparators] = {};
  int kept = 0;
  for (int c = all.count - 1; c >= 0; --c) {
    if (!wanted[all.lo[c]] && !wanted[all.hi[c]]) continue;
    keep[c] = true;
    wanted[all.lo[c]] = wanted[all.hi[c]] = true;
    ++kept;
  }
  Network out;
  for (int c = 0; c < all.count; ++c)
    if (keep[c]) {
      out.lo[out.count] = all.lo[c];
      out.hi[out.count] = all.hi[c];
      ++out.count;
    }
  return kept == out.count ? out : Network{};
}

// Full: the middle place of all n; otherwise places 0 .. n / 2.
template <int N, bool Full>
struct MedianNetwork {
  static constexpr Network value = Full ? make_network(N, N / 2, N / 2) : make_network(N, 0, N / 2);
};

}  // namespace mt_median
