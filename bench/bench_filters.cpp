// Moving-window mean and median filters on a 1024 x 1024 map with a circular aperture and 5 %
// holes, 3 x 3 to 49 x 49 kernels, edges trimmed and kept. tools/scipy_filter_bench.py times
// scipy.ndimage's uniform_filter and median_filter on the same map, and
// bench/opencv_hot_kernels_bench.py OpenCV's blur and medianBlur.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "aperture_map.h"

#include "analysis/matrix_filter.h"
#include "core/records.h"

namespace {

using bench::kSide;

const std::vector<int32_t>& base_map(bool whole) {
  static const std::vector<int32_t> holes = bench::make_aperture_map(), full = bench::make_aperture_map(1, true);
  return whole ? full : holes;
}

using Filter = int (*)(datamat*, const windowInfo*, int, int, int, int);

void run(benchmark::State& state, Filter f, bool whole = false) {
  std::vector<int32_t> buf = base_map(whole);
  datamat m{};
  m.window = {0, 0, kSide, kSide};
  m.size = kSide * kSide;
  m.matrix = buf.data();
  const int k = int(state.range(0)), keep = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buf.data(), base_map(whole).data(), buf.size() * sizeof(int32_t));
    state.ResumeTiming();
    if (f(&m, nullptr, k, k, 0, keep) != 0) state.SkipWithError("filter failed");
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_FilterAverage(benchmark::State& state) { run(state, mt_filter_average); }
void BM_FilterMedian(benchmark::State& state) { run(state, mt_filter_median); }
// The same map without holes or aperture: every kernel whole.
void BM_FilterMedianWhole(benchmark::State& state) { run(state, mt_filter_median, true); }

}  // namespace

BENCHMARK(BM_FilterAverage)->ArgsProduct({{5, 49}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterMedian)->ArgsProduct({{3, 5, 7, 49}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterMedianWhole)->ArgsProduct({{3, 5, 7}, {0, 1}})->Unit(benchmark::kMillisecond);
