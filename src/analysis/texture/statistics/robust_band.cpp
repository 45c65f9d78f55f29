#include "analysis/texture/statistics/robust_band.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/numeric/sort.h"

namespace {

// Distinct values of a candidate set with their point counts, in the order its walk meets them,
// and the running count before each run.
struct Runs {
  std::vector<int32_t> value;
  std::vector<int64_t> before;  // points in the runs ahead of run k; size + 1 entries

  // Sorts the set (ascending) and keeps one run per value, walked descending when `down`.
  void build(std::vector<int32_t>& set, std::vector<int32_t>& scratch, bool down) {
    scratch.resize(set.size());
    u_radix_sort_int(set.data(), int32_t(set.size()), scratch.data());
    std::vector<int64_t> count;
    for (size_t i = 0; i < set.size();) {
      size_t j = i + 1;
      while (j < set.size() && set[j] == set[i]) ++j;
      value.push_back(set[i]);
      count.push_back(int64_t(j - i));
      i = j;
    }
    if (down) {
      std::reverse(value.begin(), value.end());
      std::reverse(count.begin(), count.end());
    }
    before.assign(value.size() + 1, 0);
    for (size_t k = 0; k < count.size(); ++k) before[k + 1] = before[k] + count[k];
  }
  size_t size() const { return value.size(); }
  int64_t points(size_t k) const { return before[k + 1] - before[k]; }
};

// Points of the descending runs above t, of the ascending runs below b.
int64_t above(const Runs& hi, double t) {
  auto k = std::partition_point(hi.value.begin(), hi.value.end(), [t](int32_t v) { return v > t; });
  return hi.before[size_t(k - hi.value.begin())];
}
int64_t below(const Runs& lo, double b) {
  auto k = std::partition_point(lo.value.begin(), lo.value.end(), [b](int32_t v) { return v < b; });
  return lo.before[size_t(k - lo.value.begin())];
}

struct Best {
  int64_t outside = INT32_MAX;
  double high = 0, low = 0;
  void offer(int64_t n, double t, double b) {
    if (n < outside) outside = n, high = t, low = b;
  }
};

// The top limit walks down from peak + w while it stays at or above the peak.
void walk_top_down(const Runs& hi, const Runs& lo, double peak, double w, double height, Best& best) {
  const double s = 0.025 * w;
  double g = peak + w, t = g;
  size_t k = 0;
  int64_t a = 0;
  while (t >= peak) {
    const double b = t - height;
    for (; k < hi.size() && hi.value[k] > t; ++k) a += hi.points(k);
    best.offer(a + below(lo, b), t, b);
    if (!(s > 0)) return;
    if (k < hi.size() && hi.value[k] > g - s) {
      if (hi.value[k] >= t) a += hi.points(k++);
      if (k < hi.size()) {
        t = hi.value[k];
        continue;
      }
    }
    g -= s;
    t = g;
  }
}

// The bottom limit walks up from valley - w while it stays at or below the valley.
void walk_bottom_up(const Runs& hi, const Runs& lo, double valley, double w, double height, Best& best) {
  const double s = 0.025 * w;
  double g = valley - w, b = g;
  size_t k = 0;
  int64_t n = 0;
  while (b <= valley) {
    const double t = b + height;
    for (; k < lo.size() && lo.value[k] < b; ++k) n += lo.points(k);
    best.offer(n + above(hi, t), t, b);
    if (!(s > 0)) return;
    if (k < lo.size() && lo.value[k] < g + s) {
      if (lo.value[k] <= b) n += lo.points(k++);
      if (k < lo.size()) {
        b = lo.value[k];
        continue;
      }
    }
    g += s;
    b = g;
  }
}

}  // namespace

int pvr_min_remove_band(const datamat* m, int32_t peak, int32_t valley, double w, double height,
                        robustBand* band) {
  *band = robustBand{0, 0, 0, 0};
  try {
    std::vector<int32_t> high, low, scratch;
    const double hiFrom = double(peak) - w, loTo = double(valley) + w;
    const int64_t n = int64_t(m->window.width) * m->window.height;
    for (int64_t i = 0; i < n; ++i) {
      const int32_t v = m->matrix[i];
      if (!dm_valid(v)) continue;
      if (v > hiFrom)
        high.push_back(v);
      else if (v < loTo)
        low.push_back(v);
    }
    if (high.empty() && low.empty()) return 0;
    Runs hi, lo;
    hi.build(high, scratch, true);
    lo.build(low, scratch, false);
    Best best;
    walk_top_down(hi, lo, peak, w, height, best);
    walk_bottom_up(hi, lo, valley, w, height, best);
    *band = robustBand{best.high, best.low, int32_t(std::min<int64_t>(best.outside, INT32_MAX)), 1};
  } catch (const std::bad_alloc&) {
    return ERR_NO_MEM;
  }
  return 0;
}

void mt_clip_outside_band(datamat* m, double low, double high, int32_t* clipped) {
  int32_t count = 0;
  const int64_t n = int64_t(m->window.width) * m->window.height;
  for (int64_t i = 0; i < n; ++i) {
    int32_t& v = m->matrix[i];
    if (dm_valid(v) && (v > high || v < low)) {
      v = kNoData;
      ++count;
    }
  }
  *clipped = count;
}
