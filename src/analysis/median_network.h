// Comparator networks for the small-kernel median, built at compile time: Batcher's odd-even merge
// sort over the next power of two, cut to n inputs and to the outputs the median reads; and
// Batcher's merges of kernel columns sorted beforehand.
//
// The inputs past n are taken as larger than every input, so a comparator that reaches one of
// them never exchanges and is dropped. A backward pass then keeps only the comparators that feed
// a wanted output: the sorted places 0 .. last for a kernel that may hold no-data points (their
// median sits at a place that depends on the count), or the middle place alone for a full kernel.
// Internal to the median filter; no function here exists at run time.
#pragma once

namespace median_lanes {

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

// A network over kernel columns already sorted (column dx in inputs dx * kh .. dx * kh + kh - 1,
// ascending) that merges them: Batcher's odd-even merge, which takes lists of any lengths, over a
// balanced tree of the columns, then cut to the outputs the median reads as make_network does.
// place[p] is the input slot that ends holding sorted place p.
struct ColumnMerge {
  Network net;
  int place[kMaxInputs] = {};
};

constexpr void add_comparator(Network& net, int lo, int hi) {
  net.lo[net.count] = lo;
  net.hi[net.count] = hi;
  ++net.count;
}

// Merges the sorted lists of slots a (m long) and b (n long); out gets the merged order.
constexpr void merge_lists(Network& net, const int* a, int m, const int* b, int n, int* out) {
  if (m == 0 || n == 0) {
    for (int i = 0; i < m; ++i) out[i] = a[i];
    for (int i = 0; i < n; ++i) out[i] = b[i];
    return;
  }
  if (m == 1 && n == 1) {
    add_comparator(net, a[0], b[0]);
    out[0] = a[0], out[1] = b[0];
    return;
  }
  int ae[kMaxInputs] = {}, ao[kMaxInputs] = {}, be[kMaxInputs] = {}, bo[kMaxInputs] = {};
  for (int i = 0; i < m; ++i) (i % 2 ? ao : ae)[i / 2] = a[i];
  for (int i = 0; i < n; ++i) (i % 2 ? bo : be)[i / 2] = b[i];
  int v[kMaxInputs] = {}, w[kMaxInputs] = {};
  const int nv = (m + 1) / 2 + (n + 1) / 2, nw = m / 2 + n / 2;
  merge_lists(net, ae, (m + 1) / 2, be, (n + 1) / 2, v);
  merge_lists(net, ao, m / 2, bo, n / 2, w);
  // The even places lead the odd ones by 0, 1 or 2 in every prefix; one rank of comparators
  // between neighbours finishes the merge.
  int k = 0;
  out[k++] = v[0];
  for (int i = 0; i < nw; ++i) {
    if (i + 1 < nv) {
      add_comparator(net, w[i], v[i + 1]);
      out[k++] = w[i], out[k++] = v[i + 1];
    } else {
      out[k++] = w[i];
    }
  }
  for (int j = nw + 1; j < nv; ++j) out[k++] = v[j];
}

constexpr void merge_columns(Network& net, int first, int cols, int kh, int* out) {
  if (cols == 1) {
    for (int k = 0; k < kh; ++k) out[k] = first * kh + k;
    return;
  }
  const int half = (cols + 1) / 2;
  int a[kMaxInputs] = {}, b[kMaxInputs] = {};
  merge_columns(net, first, half, kh, a);
  merge_columns(net, first + half, cols - half, kh, b);
  merge_lists(net, a, half * kh, b, (cols - half) * kh, out);
}

// Sorted places first .. last of kw columns of kh.
constexpr ColumnMerge make_column_merge(int kw, int kh, int first, int last) {
  ColumnMerge all;
  merge_columns(all.net, 0, kw, kh, all.place);
  bool wanted[kMaxInputs] = {};
  for (int p = first; p <= last; ++p) wanted[all.place[p]] = true;
  bool keep[kMaxComparators] = {};
  for (int c = all.net.count - 1; c >= 0; --c) {
    if (!wanted[all.net.lo[c]] && !wanted[all.net.hi[c]]) continue;
    keep[c] = true;
    wanted[all.net.lo[c]] = wanted[all.net.hi[c]] = true;
  }
  ColumnMerge out;
  for (int c = 0; c < all.net.count; ++c)
    if (keep[c]) add_comparator(out.net, all.net.lo[c], all.net.hi[c]);
  for (int p = 0; p < kw * kh; ++p) out.place[p] = all.place[p];
  return out;
}

// Full: the middle place of all kw * kh; otherwise places 0 .. kw * kh / 2; and the sort of one
// column.
template <int KW, int KH, bool Full>
struct MergeNetwork {
  static constexpr ColumnMerge all =
      Full ? make_column_merge(KW, KH, KW * KH / 2, KW * KH / 2) : make_column_merge(KW, KH, 0, KW * KH / 2);
  static constexpr Network value = all.net;
};
// The two middle places kw * kh / 2 - 1 and kw * kh / 2: all a kernel missing at most two
// values needs.
template <int KW, int KH>
struct MiddleMerge {
  static constexpr ColumnMerge all = make_column_merge(KW, KH, KW * KH / 2 - 1, KW * KH / 2);
  static constexpr Network value = all.net;
};
template <int KH>
struct ColumnSort {
  static constexpr Network value = make_network(KH, 0, KH - 1);
};

}  // namespace median_lanes
