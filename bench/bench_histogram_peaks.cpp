// The histogram peak list of a 1024 x 1024 map of three height levels (column bands at 0, 3000
// and 7000) with bell-shaped noise of +-150 (three summed uniforms) and 5 % scattered holes, in
// 512 bins with a slope over 5 bins; the peer is
// bench/numpy_histogram_peaks_bench.py, which builds the same map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/texture/statistics/histogram_peaks.h"
#include "aperture_map.h"
#include "core/records.h"

namespace {

void BM_HistogramPeakList(benchmark::State& state) {
  constexpr int kSide = bench::kSide;
  std::vector<int32_t> z(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const uint32_t u = bench::mix(x, y);
      const int32_t base = x < 300 ? 0 : x < 700 ? 3000 : 7000;
      const int32_t noise = int32_t((u >> 4) % 101 + (u >> 12) % 101 + (u >> 20) % 101) - 150;
      z[size_t(y) * kSide + x] = u % 20 == 0 ? kNoData : base + noise;
    }
  datamat m{};
  m.window = {0, 0, kSide, kSide};
  m.size = int32_t(z.size());
  m.matrix = z.data();
  const double threshold = 0.001;
  histoPeakList list;
  for (auto _ : state) {
    if (hi_get_peak_list(&m, 5, &threshold, 3, 0, 512, 0, &list, 0) || list.count != 3)
      state.SkipWithError("peak list failed");
    benchmark::DoNotOptimize(list.items);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_HistogramPeakList)->Unit(benchmark::kMillisecond);

}  // namespace
