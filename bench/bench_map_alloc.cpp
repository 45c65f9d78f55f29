// Allocating and releasing maps through the default allocation hooks, from one thread and from
// several at once: what the hooks' own bookkeeping of the blocks they hand out costs beside the
// heap itself.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/hooks.h"
#include "core/record_alloc.h"

namespace {

void BM_MapAllocFree(benchmark::State& state) {
  const auto side = int16_t(state.range(0));
  datamat m;
  for (auto _ : state) {
    dm_init_data(&m);
    m.window = {0, 0, side, side};
    if (dm_alloc_data(&m)) std::abort();
    benchmark::DoNotOptimize(m.matrix);
    dm_free_data(&m);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MapAllocFree)->Arg(8)->Arg(64)->Arg(1024)->ThreadRange(1, 4)->UseRealTime();

// Many maps alive at once, as an analysis that keeps working maps holds them.
void BM_ManyMapsAlive(benchmark::State& state) {
  constexpr int kMaps = 256;
  datamat maps[kMaps];
  for (auto _ : state) {
    for (auto& m : maps) {
      dm_init_data(&m);
      m.window = {0, 0, 32, 32};
      if (dm_alloc_data(&m)) std::abort();
    }
    benchmark::DoNotOptimize(maps[0].matrix);
    for (auto& m : maps) dm_free_data(&m);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kMaps);
}
BENCHMARK(BM_ManyMapsAlive)->ThreadRange(1, 4)->UseRealTime();

void BM_Realloc(benchmark::State& state) {
  for (auto _ : state) {
    void* p = dm_alloc(64);
    for (size_t n = 128; n <= 8192; n *= 2) p = dm_realloc(p, n);
    benchmark::DoNotOptimize(p);
    dm_free(p);
  }
}
BENCHMARK(BM_Realloc);

}  // namespace

BENCHMARK_MAIN();
