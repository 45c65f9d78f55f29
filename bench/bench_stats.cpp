// Statistics of a 1024 x 1024 height map with a circular aperture and 5 % holes: peak-to-valley,
// rms about zero and about the mean, percentile heights and the quantile range (one sort each),
// and a 65536-bin histogram on one thread and on the workers. tools/numpy_stats_bench.py times
// numpy's percentile and histogram on the same map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/texture/areal_statistics.h"
#include "analysis/texture/height_distribution.h"
#include "analysis/texture/histogram.h"
#include "core/map_statistics.h"
#include "core/matrix_arith.h"
#include "core/records.h"

namespace {

constexpr int kSide = 1024;
constexpr int32_t kBins = 65536;

// The test map; tools/numpy_stats_bench.py builds the same one. Heights span about 220000 units,
// so the 65536 bins are wider than one unit and values are shared between bins.
uint32_t mix(int x, int y) {
  uint32_t u = uint32_t(x) * 0x9E3779B1u + uint32_t(y) * 0x85EBCA77u;
  u ^= u >> 15;
  u *= 0x2C1B3C6Du;
  u ^= u >> 12;
  return u;
}

std::vector<int32_t> make_map() {
  std::vector<int32_t> v(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - 511, dy = y - 511;
      const uint32_t u = mix(x, y);
      const bool inside = (2 * x - 1023) * (2 * x - 1023) + (2 * y - 1023) * (2 * y - 1023) <= 960 * 960;
      const int32_t noise = int32_t((u >> 8) % 201) - 100;
      const int32_t z = 37 * (2000 + 3 * dx - 2 * dy + (dx * dx + dy * dy) / 250 + noise);
      v[size_t(y) * kSide + x] = inside && u % 20 != 0 ? z : kNoData;
    }
  return v;
}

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
