// Statistics of a 1024 x 1024 height map with a circular aperture and 5 % holes: peak-to-valley,
// rms about zero and about the mean, percentile heights and the quantile range (one sort each),
// and a 65536-bin histogram on one thread and on the workers. tools/numpy_stats_bench.py times
// numpy's percentile and histogram on the same map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "aperture_map.h"

#include "analysis/texture/areal_statistics.h"
#include "analysis/texture/height_distribution.h"
#include "analysis/texture/histogram.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/records.h"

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

void BM_Histogram65536(benchmark::State& state) {
  int32_t lo, hi;
  mt_min_max(&map().m, &lo, &hi);
  std::vector<int32_t> counts(kBins);
  for (auto _ : state) {
    int32_t bins = kBins;
    if (state.range(0)) hi_histo_mt(&map().m, lo, hi, &bins, counts.data());
    else hi_histo(&map().m, lo, hi, &bins, counts.data());
    benchmark::DoNotOptimize(counts.data());
  }
}
BENCHMARK(BM_Histogram65536)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColourScaleRange(benchmark::State& state) {
  int32_t up, lo;
  for (auto _ : state)
    benchmark::DoNotOptimize(mt_hist_percentile_range(&map().m, 99.5, &up, 0.5, &lo, uint8_t(state.range(0))));
}
BENCHMARK(BM_ColourScaleRange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
