// The shared workers' hand-off: one banded call of eight bands that do nothing (the cost of
// waking the workers and learning that they are done), and of eight bands that each sum 8 KB
// (a call whose work is about as long as the hand-off), at 1, 2, 4 and 8 threads (the argument).
// Calls follow one another as a kernel's passes do; the workers in between are idle. The last
// makes each call after a pause in which the workers have gone to sleep (a first call).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/system/parallel_bands.h"

namespace {

void BM_ParallelHandOffEmpty(benchmark::State& state) {
  u_set_parallel_threads(int32_t(state.range(0)));
  auto body = [](int32_t first, int32_t end) { benchmark::DoNotOptimize(first + end); };
  for (auto _ : state) u_parallel_bands(8, 1, body);
  u_set_parallel_threads(0);
}

// Eight bands that each sum 8 KB; after a pause of 1 ms before each call when `cold`.
void hand_off_small(benchmark::State& state, bool cold) {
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
    if (cold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    u_parallel_bands(8, 1, body);
    benchmark::DoNotOptimize(sums[7]);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  u_set_parallel_threads(0);
}

void BM_ParallelHandOffSmall(benchmark::State& state) { hand_off_small(state, false); }
void BM_ParallelHandOffSmallCold(benchmark::State& state) { hand_off_small(state, true); }

}  // namespace

BENCHMARK(BM_ParallelHandOffEmpty)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParallelHandOffSmall)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParallelHandOffSmallCold)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
