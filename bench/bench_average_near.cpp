// The similar-value average filter with a 49 x 49 box on a 1024 x 1024 map, on one thread and on
// eight (the result is the same for any count).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/map/avg_filter.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"

namespace {

constexpr int kSide = 1024;

void BM_AverageNear(benchmark::State& state) {
  u_set_parallel_threads(int32_t(state.range(0)));
  std::vector<int32_t> values(size_t(kSide) * kSide);
  uint32_t u = 158;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      u = u * 1664525u + 1013904223u;
      // A smooth field with a step no average may cross, a little noise and some no data.
      int32_t v = int32_t(30000 * std::sin(x / 40.0) * std::cos(y / 55.0)) + int32_t(u >> 22) + (x > 600 ? 200000 : 0);
      values[size_t(y) * kSide + size_t(x)] = (u & 63) == 0 ? kNoData : v;
    }
  datamat m;
  dm_init_data(&m);
  const windowInfo win{0, 0, kSide, kSide};
  if (dm_resize_data(&m, &win, 0)) {
    state.SkipWithError("no memory");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(values.begin(), values.end(), m.matrix);
    state.ResumeTiming();
    benchmark::DoNotOptimize(mt_filter_average_near(&m, nullptr, 49, 49, 1, 1));
  }
  dm_free_data(&m);
  u_set_parallel_threads(0);
}
BENCHMARK(BM_AverageNear)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
