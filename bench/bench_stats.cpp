// Statistics of a 1024 x 1024 height map with a circular aperture and 5 % holes: peak-to-valley,
// rms about zero and about the mean, percentile heights and the quantile range (one sort each),
// and a 65536-bin histogram on one thread and on the workers (also on maps of 512 and 2048 on a
// side). tools/numpy_stats_bench.py times numpy's percentile and histogram on the same map,
// bench/opencv_hot_kernels_bench.py the histogram beside numpy's at every side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "aperture_map.h"
#include "parallel_copy.h"

#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "analysis/texture/statistics/histogram.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/records.h"
#include "core/system/parallel_bands.h"

namespace {

using bench::kSide;
constexpr int32_t kBins = 65536;

// Heights span about 220000 units, so the 65536 bins are wider than one unit and values are
// shared between bins.
std::vector<int32_t> make_map() { return bench::make_aperture_map(37); }

struct Fixture {
  std::vector<int32_t> buf = make_map();
  datamat m{};
  Fixture() {
    m.window = {0, 0, kSide, kSide};
    m.size = kSide * kSide;
    m.matrix = buf.data();
  }
};

Fixture& map() {
  static Fixture f;
  return f;
}

void BM_PeakValley(benchmark::State& state) {
  peakvalInfo pv;
  for (auto _ : state) benchmark::DoNotOptimize(pv_peakval(&map().m, nullptr, &pv));
}
BENCHMARK(BM_PeakValley)->Unit(benchmark::kMillisecond);

void BM_RmsAboutZero(benchmark::State& state) {
  double r;
  for (auto _ : state) benchmark::DoNotOptimize(mt_rms(&map().m, nullptr, &r));
}
BENCHMARK(BM_RmsAboutZero)->Unit(benchmark::kMillisecond);

void BM_RqAboutTheMean(benchmark::State& state) {
  double r;
  for (auto _ : state) benchmark::DoNotOptimize(mt_rq(&map().m, nullptr, &r));
}
BENCHMARK(BM_RqAboutTheMean)->Unit(benchmark::kMillisecond);

// Two percentile heights from one sort; the argument is the sort flag (1: the library's sort).
void BM_PercentileHeights(benchmark::State& state) {
  int32_t hi, lo;
  for (auto _ : state)
    benchmark::DoNotOptimize(mt_percentile_heights(&map().m, nullptr, 0.5, &hi, 0.5, &lo, uint8_t(state.range(0))));
}
BENCHMARK(BM_PercentileHeights)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_QuantileRange(benchmark::State& state) {
  double r;
  for (auto _ : state) benchmark::DoNotOptimize(mt_swht(&map().m, nullptr, &r));
}
BENCHMARK(BM_QuantileRange)->Unit(benchmark::kMillisecond);

// The aperture map of a side with its extremes, for the histograms.
struct SidedMap {
  std::vector<int32_t> buf;
  datamat m{};
  int32_t lo = 0, hi = 0;
  explicit SidedMap(int side) : buf(bench::make_aperture_map(37, false, side)) {
    m.window = {0, 0, int16_t(side), int16_t(side)};
    m.size = side * side;
    m.matrix = buf.data();
    (void)mt_min_max(&m, &lo, &hi);
  }
};

// state.range(0): 1 threaded; state.range(1): the side of the map (the same aperture map).
void BM_Histogram65536(benchmark::State& state) {
  SidedMap map(int(state.range(1)));
  std::vector<int32_t> counts(kBins);
  for (auto _ : state) {
    int32_t bins = kBins;
    if (state.range(0)) hi_histo_mt(&map.m, map.lo, map.hi, &bins, counts.data());
    else hi_histo(&map.m, map.lo, map.hi, &bins, counts.data());
    benchmark::DoNotOptimize(counts.data());
  }
}
BENCHMARK(BM_Histogram65536)
    ->ArgsProduct({{0, 1}, {512, 1024, 2048}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The threaded histogram on 1, 2, 4, 5 and 8 of the shared workers (state.range(1)) at each side
// (state.range(0)), wall time: the speed-up on an idle machine.
void BM_Histogram65536Threads(benchmark::State& state) {
  SidedMap map(int(state.range(0)));
  std::vector<int32_t> counts(kBins);
  u_set_parallel_threads(int32_t(state.range(1)));
  for (auto _ : state) {
    int32_t bins = kBins;
    hi_histo_mt(&map.m, map.lo, map.hi, &bins, counts.data());
    benchmark::DoNotOptimize(counts.data());
  }
  u_set_parallel_threads(0);
}
BENCHMARK(BM_Histogram65536Threads)
    ->ArgsProduct({{512, 1024, 2048}, {1, 2, 4, 5, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The map's bytes copied on the shared workers (as many threads as above): the bandwidth
// bound of the threaded histogram, which reads them once.
void BM_MapCopyThreads(benchmark::State& state) {
  SidedMap map(int(state.range(0)));
  std::vector<int32_t> to(map.buf.size());
  u_set_parallel_threads(int32_t(state.range(1)));
  for (auto _ : state) {
    bench::parallel_copy(map.buf.data(), to.data(), to.size() * sizeof(int32_t));
    benchmark::ClobberMemory();
  }
  u_set_parallel_threads(0);
}
BENCHMARK(BM_MapCopyThreads)
    ->ArgsProduct({{512, 1024, 2048}, {1, 2, 4, 5, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ColourScaleRange(benchmark::State& state) {
  int32_t up, lo;
  for (auto _ : state)
    benchmark::DoNotOptimize(mt_hist_percentile_range(&map().m, 99.5, &up, 0.5, &lo, uint8_t(state.range(0))));
}
BENCHMARK(BM_ColourScaleRange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
