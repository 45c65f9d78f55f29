#include "cells/testref/histogram_peaks.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"

namespace {

constexpr int32_t kMaxBins = 65536;

}  // namespace

int hi_get_peak_list(const datamat* m, int32_t window, double threshold, int32_t expected, int32_t min_separation,
                     int32_t bins, int32_t lowering, histoPeakList* out) {
  if (!m || !m->matrix || !out || window < 1 || window % 2 == 0) return ERR_INVALID_PARAM;
  out->peaks.clear();
  out->bins = 0;
  const int64_t n = int64_t(m->window.width) * m->window.height;
  std::vector<int32_t> values;
  values.reserve(static_cast<size_t>(std::max<int64_t>(n, 0)));
  for (int64_t i = 0; i < n; ++i)
    if (m->matrix[i] < kNoDataMin) values.push_back(m->matrix[i]);
  if (values.empty()) return ERR_ALL_BAD_DATA;
  const auto [lo_it, hi_it] = std::minmax_element(values.begin(), values.end());
  const double lo = *lo_it, hi = *hi_it;
  int64_t nb = bins >= 1 ? bins : std::max<int64_t>(127, int64_t(values.size()) / 100);
  nb = std::clamp<int64_t>(std::min<int64_t>(nb, int64_t(hi - lo) + 1), 1, kMaxBins);
  const double width = (hi - lo) / double(nb);
  auto bin_of = [&](double v) {
    return width > 0 ? std::min<int64_t>(nb - 1, static_cast<int64_t>((v - lo) / width)) : int64_t{0};
  };
  std::vector<double> raw(static_cast<size_t>(nb)), smooth(raw.size());
  for (int32_t v : values) raw[static_cast<size_t>(bin_of(v))] += 1;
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
    r[HI_PEAK_POINTS] = static_cast<int32_t>(std::count_if(values.begin(), values.end(), [&](int32_t v) {
      return v >= r[HI_PEAK_MID_LOW] && v <= r[HI_PEAK_MID_HIGH];
    }));
    out->peaks.push_back(r);
  }
  return 0;
}

void hi_remove_small_peaks(histoPeakList* list, int32_t min_points) {
  std::erase_if(list->peaks, [&](const histoPeak& p) { return p[HI_PEAK_POINTS] < min_points; });
}

void hi_sort_peaks_by_level(histoPeakList* list) {
  std::stable_sort(list->peaks.begin(), list->peaks.end(),
                   [](const histoPeak& a, const histoPeak& b) { return a[HI_PEAK_LEVEL] > b[HI_PEAK_LEVEL]; });
}
