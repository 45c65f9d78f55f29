// The shared workers' hand-off: one banded call of eight bands that do nothing (the cost of
// waking the workers and learning that they are done), and of eight bands that each sum 8 KB
// (a call whose work is about as long as the hand-off), at 1, 2, 4 and 8 threads (the argument).
// Calls follow one another as a kernel's passes do; the workers in between are idle.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/system/parallel_bands.h"

namespace {

void BM_ParallelHandOffEmpty(benchmark::State& state) {
  u_set_parallel_threads(int32_t(state.range(0)));
  auto body = [](int32_t first, int32_t end) { benchmark::DoNotOptimize(first + end); };
  for (auto _ : state) u_parallel_bands(8, 1, body);
  u_set_parallel_threads(0);
}

void BM_ParallelHandOffSmall(benchmark::State& state) {
  u_set_parallel_threads(int32_t(state.range(0)));
  constexpr int32_t kPerBand = 2048;
  std::vector<int32_t> values(8 * kPerBand, 3);
  int64_t sums[8] = {};
  auto body = [&](int32_t first, int32_t end) {
    for (int32_t b = first; b < end; ++b) {
      int64_t s = 0;
      for (int32_t i = b * kPerBand; i < (b + 1) * kPerBand; ++i) s += values[size_t(i)];
      sums[b] = s;
    }
  };
  for (auto _ : state) {
    u_parallel_bands(8, 1, body);
    benchmark::DoNotOptimize(sums[7]);
  }
  u_set_parallel_threads(0);
}

}  // namespace

BENCHMARK(BM_ParallelHandOffEmpty)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParallelHandOffSmall)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
