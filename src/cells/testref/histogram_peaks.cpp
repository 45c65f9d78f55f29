#include "cells/testref/histogram_peaks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/errors.h"

namespace {

constexpr int32_t kMaxBins = 65536;
constexpr int64_t kMaxFineRange = int64_t{1} << 22;

}  // namespace

int hi_get_peak_list(const datamat* m, int32_t window, double threshold, int32_t expected, int32_t min_separation,
                     int32_t bins, int32_t lowering, histoPeakList* out) {
  if (!m || !m->matrix || !out || window < 1 || window % 2 == 0) return ERR_INVALID_PARAM;
  out->peaks.clear();
  out->bins = 0;
  const int64_t n = int64_t(m->window.width) * m->window.height;
  // The map is read in place, pass by pass: a copy of its valid values would cost more than the
  // passes.
  const int32_t* const first = m->matrix;
  const int32_t* const last = m->matrix + std::max<int64_t>(n, 0);
  // Branch-free, so the pass vectorises.
  int32_t vmin = INT32_MAX, vmax = INT32_MIN;
  int64_t valid = 0;
  for (const int32_t* q = first; q != last; ++q) {
    const int32_t v = *q;
    const bool ok = v < kNoDataMin;
    vmin = std::min(vmin, ok ? v : INT32_MAX);
    vmax = std::max(vmax, ok ? v : INT32_MIN);
    valid += ok;
  }
  if (valid == 0) return ERR_ALL_BAD_DATA;
  const double lo = vmin, hi = vmax;
  int64_t nb = bins >= 1 ? bins : std::max<int64_t>(127, valid / 100);
  nb = std::clamp<int64_t>(std::min<int64_t>(nb, int64_t(hi - lo) + 1), 1, kMaxBins);
  const double width = (hi - lo) / double(nb);
  // A product in place of a quotient per value.
  const double per_bin = width > 0 ? 1.0 / width : 0.0;
  auto bin_of = [&](double v) { return std::min<int64_t>(nb - 1, static_cast<int64_t>((v - lo) * per_bin)); };
  std::vector<double> raw(static_cast<size_t>(nb)), smooth(raw.size());
  // Over a range of heights small enough, a count per height serves the bins and, summed, the
  // points between any two heights; the values are then read once more, not once per use.
  const int64_t range = int64_t(vmax) - vmin + 1;
  std::vector<int64_t> below;  // below[i]: the values under vmin + i
  if (range <= kMaxFineRange) {
    below.assign(size_t(range + 1), 0);
    for (const int32_t* q = first; q != last; ++q)
      if (*q < kNoDataMin) ++below[size_t(*q - vmin + 1)];
    for (int64_t i = 0; i < range; ++i)
      if (const int64_t c = below[size_t(i + 1)]) raw[static_cast<size_t>(bin_of(double(vmin + i)))] += double(c);
    for (int64_t i = 1; i <= range; ++i) below[size_t(i)] += below[size_t(i - 1)];
  } else {
    for (const int32_t* q = first; q != last; ++q)
      if (*q < kNoDataMin) raw[static_cast<size_t>(bin_of(*q))] += 1;
  }
  const int64_t half = window / 2;
  for (int64_t i = 0; i < nb; ++i) {
    const int64_t a = std::max<int64_t>(0, i - half), b = std::min<int64_t>(nb - 1, i + half);
    double s = 0;
    for (int64_t j = a; j <= b; ++j) s += raw[static_cast<size_t>(j)];
    smooth[static_cast<size_t>(i)] = s / double(b - a + 1);
  }
  auto level = [&](int64_t i) { return static_cast<int32_t>(std::lround(lo + (double(i) + 0.5) * width)); };

  std::vector<int64_t> found;
  double count_threshold = double(n) * threshold;
  for (;;) {
    found.clear();
    // Local maxima; a flat top counts once, at its middle.
    for (int64_t i = 0; i < nb;) {
      int64_t j = i;
      while (j + 1 < nb && smooth[size_t(j + 1)] == smooth[size_t(i)]) ++j;
      const bool left = i == 0 || smooth[size_t(i - 1)] < smooth[size_t(i)];
      const bool right = j == nb - 1 || smooth[size_t(j + 1)] < smooth[size_t(i)];
      if (left && right && smooth[size_t(i)] > count_threshold && smooth[size_t(i)] > 0) found.push_back((i + j) / 2);
      i = j + 1;
    }
    // Of two peaks closer than the separation the higher one stays.
    if (min_separation > 0) {
      std::vector<int64_t> by_height = found;
      std::stable_sort(by_height.begin(), by_height.end(),
                       [&](int64_t a, int64_t b) { return smooth[size_t(a)] > smooth[size_t(b)]; });
      std::vector<int64_t> kept;
      for (int64_t p : by_height)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](int64_t k) { return std::abs(level(k) - level(p)) < min_separation; }))
          kept.push_back(p);
      std::sort(kept.begin(), kept.end());
      found = kept;
    }
    if (int64_t(found.size()) >= expected || !lowering || count_threshold <= 4) break;
    count_threshold *= 0.75;
  }

  out->bins = static_cast<int32_t>(nb);
  for (size_t k = 0; k < found.size(); ++k) {
    const int64_t p = found[k];
    histoPeak r{};
    r[0] = static_cast<int32_t>(raw[size_t(p)]);
    r[HI_PEAK_LEVEL] = level(p);
    r[HI_PEAK_COUNT] = static_cast<int32_t>(std::lround(smooth[size_t(p)]));
    const double half_count = smooth[size_t(p)] / 2;
    int64_t a = p, b = p;
    while (a > 0 && smooth[size_t(a - 1)] >= half_count) --a;
    while (b + 1 < nb && smooth[size_t(b + 1)] >= half_count) ++b;
    r[HI_PEAK_HALF_LOW] = level(a);
    r[HI_PEAK_HALF_HIGH] = level(b);
    r[HI_PEAK_MID_LOW] = k == 0 ? static_cast<int32_t>(lo) : (level(found[k - 1]) + level(p)) / 2;
    r[HI_PEAK_MID_HIGH] = k + 1 == found.size() ? static_cast<int32_t>(hi) : (level(p) + level(found[k + 1])) / 2;
    out->peaks.push_back(r);
  }
  // The points between each peak's midpoints (both included).
  std::vector<int64_t> points(out->peaks.size());
  if (!below.empty()) {
    auto under = [&](int64_t v) { return below[size_t(std::clamp<int64_t>(v - vmin, 0, range))]; };
    for (size_t k = 0; k < points.size(); ++k)
      points[k] = under(int64_t(out->peaks[k][HI_PEAK_MID_HIGH]) + 1) - under(out->peaks[k][HI_PEAK_MID_LOW]);
  } else {
    // In one pass: the peaks' ranges rise with their levels, so a value's ranges are the run that
    // starts at the first range reaching up to it (a value on a shared midpoint counts for both).
    std::vector<int32_t> highs(out->peaks.size());
    for (size_t k = 0; k < highs.size(); ++k) highs[k] = out->peaks[k][HI_PEAK_MID_HIGH];
    for (const int32_t* q = first; q != last; ++q) {
      const int32_t v = *q;
      if (v >= kNoDataMin) continue;
      for (size_t k = size_t(std::lower_bound(highs.begin(), highs.end(), v) - highs.begin());
           k < highs.size() && out->peaks[k][HI_PEAK_MID_LOW] <= v; ++k)
        ++points[k];
    }
  }
  for (size_t k = 0; k < points.size(); ++k) out->peaks[k][HI_PEAK_POINTS] = static_cast<int32_t>(points[k]);
  return 0;
}

void hi_remove_small_peaks(histoPeakList* list, int32_t min_points) {
  std::erase_if(list->peaks, [&](const histoPeak& p) { return p[HI_PEAK_POINTS] < min_points; });
}

void hi_sort_peaks_by_level(histoPeakList* list) {
  std::stable_sort(list->peaks.begin(), list->peaks.end(),
                   [](const histoPeak& a, const histoPeak& b) { return a[HI_PEAK_LEVEL] > b[HI_PEAK_LEVEL]; });
}
