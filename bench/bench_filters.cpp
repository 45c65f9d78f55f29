// Moving-window mean and median filters on a 1024 x 1024 map with a circular aperture and 5 %
// holes, 3 x 3 to 49 x 49 kernels, edges trimmed and kept (the 3 x 3 median also at 512 and 2048
// on a side; the last argument is the side; the 49 x 49 mean at 512, 1024 and 2048, and on the
// shared workers, BM_FilterAverageThreads). tools/scipy_filter_bench.py times
// scipy.ndimage's uniform_filter and median_filter on the same map, and
// bench/opencv_hot_kernels_bench.py OpenCV's blur and medianBlur.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "aperture_map.h"

#include "analysis/matrix_filter.h"
#include "core/records.h"
#include "core/system/parallel_bands.h"

namespace {

// The map of a side, with holes and aperture or whole.
const std::vector<int32_t>& base_map(bool whole, int side) {
  static const std::vector<int32_t> maps[2][3] = {
      {bench::make_aperture_map(1, false, 512), bench::make_aperture_map(1, false, 1024),
       bench::make_aperture_map(1, false, 2048)},
      {bench::make_aperture_map(1, true, 512), bench::make_aperture_map(1, true, 1024),
       bench::make_aperture_map(1, true, 2048)}};
  return maps[whole][side == 512 ? 0 : side == 1024 ? 1 : 2];
}

using Filter = int (*)(datamat*, const windowInfo*, int, int, int, int);

void run(benchmark::State& state, Filter f, bool whole = false) {
  const int side = int(state.range(2));
  std::vector<int32_t> buf = base_map(whole, side);
  datamat m{};
  m.window = {0, 0, int16_t(side), int16_t(side)};
  m.size = side * side;
  m.matrix = buf.data();
  const int k = int(state.range(0)), keep = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buf.data(), base_map(whole, side).data(), buf.size() * sizeof(int32_t));
    state.ResumeTiming();
    if (f(&m, nullptr, k, k, 0, keep) != 0) state.SkipWithError("filter failed");
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}

void BM_FilterAverage(benchmark::State& state) { run(state, mt_filter_average); }
void BM_FilterMedian(benchmark::State& state) { run(state, mt_filter_median); }
// A filter of k x k with kept edges on `threads` of the shared workers (0: all), wall time.
void run_threads(benchmark::State& state, Filter f, int k, int threads) {
  u_set_parallel_threads(threads);
  state.SetLabel(std::to_string(k) + " x " + std::to_string(k));
  const int side = int(state.range(0));
  std::vector<int32_t> buf = base_map(false, side);
  datamat m{};
  m.window = {0, 0, int16_t(side), int16_t(side)};
  m.size = side * side;
  m.matrix = buf.data();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buf.data(), base_map(false, side).data(), buf.size() * sizeof(int32_t));
    state.ResumeTiming();
    if (f(&m, nullptr, k, k, 0, 1) != 0) state.SkipWithError("filter failed");
    benchmark::DoNotOptimize(buf.data());
  }
  u_set_parallel_threads(0);
}
// The 49 x 49 mean; state.range(0): the side, state.range(1): 1 on one thread, 0 on all the
// shared workers.
void BM_FilterAverageThreads(benchmark::State& state) {
  run_threads(state, mt_filter_average, 49, state.range(1) ? 1 : 0);
}
// The 5 x 5 median on state.range(1) of the shared workers: the gain of its bands of rows.
void BM_FilterMedianThreads(benchmark::State& state) { run_threads(state, mt_filter_median, 5, int(state.range(1))); }
// The same map without holes or aperture: every kernel whole.
void BM_FilterMedianWhole(benchmark::State& state) { run(state, mt_filter_median, true); }

}  // namespace

BENCHMARK(BM_FilterAverage)
    ->ArgsProduct({{5, 49}, {0, 1}, {1024}})
    ->Args({49, 1, 512})
    ->Args({49, 1, 2048})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAverageThreads)
    ->ArgsProduct({{512, 1024, 2048}, {1, 0}})
    ->ArgNames({"side", "one"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FilterMedian)
    ->ArgsProduct({{3, 5, 7, 49}, {0, 1}, {1024}})
    ->Args({3, 1, 512})
    ->Args({3, 1, 2048})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterMedianThreads)
    ->ArgsProduct({{512, 1024, 2048}, {1, 4}})
    ->ArgNames({"side", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FilterMedianWhole)
    ->ArgsProduct({{3, 5, 7}, {0, 1}, {1024}})
    ->Args({3, 1, 512})
    ->Args({3, 1, 2048})
    ->Unit(benchmark::kMillisecond);
