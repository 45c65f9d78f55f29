// Moving-window mean and median filters on a 1024 x 1024 map with a circular aperture and 5 %
// holes, 5 x 5 and 49 x 49 kernels, edges trimmed and kept. tools/scipy_filter_bench.py times
// scipy.ndimage's uniform_filter and median_filter on the same map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/matrix_filter.h"
#include "core/records.h"

namespace {

constexpr int kSide = 1024;

// The test map; tools/scipy_filter_bench.py builds the same one.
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
      const int32_t z = 2000 + 3 * dx - 2 * dy + (dx * dx + dy * dy) / 250 + noise;
      v[size_t(y) * kSide + x] = inside && u % 20 != 0 ? z : kNoData;
    }
  return v;
}

const std::vector<int32_t>& base_map() {
  static const std::vector<int32_t> m = make_map();
  return m;
}

using Filter = int (*)(datamat*, const windowInfo*, int, int, int, int);

void run(benchmark::State& state, Filter f) {
  std::vector<int32_t> buf = base_map();
  datamat m{};
  m.window = {0, 0, kSide, kSide};
  m.size = kSide * kSide;
  m.matrix = buf.data();
  const int k = int(state.range(0)), keep = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buf.data(), base_map().data(), buf.size() * sizeof(int32_t));
    state.ResumeTiming();
    if (f(&m, nullptr, k, k, 0, keep) != 0) state.SkipWithError("filter failed");
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_FilterAverage(benchmark::State& state) { run(state, mt_filter_average); }
void BM_FilterMedian(benchmark::State& state) { run(state, mt_filter_median); }

}  // namespace

BENCHMARK(BM_FilterAverage)->ArgsProduct({{5, 49}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterMedian)->ArgsProduct({{5, 49}, {0, 1}})->Unit(benchmark::kMillisecond);
