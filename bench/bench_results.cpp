// Storing measurements in a numeric result: time and memory per stored value must stay flat from
// ten thousand to a million stores (the statistics are running sums, not recomputed per store).
#include <benchmark/benchmark.h>

#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"

static void BM_StoreResults(benchmark::State& state) {
  const int64_t n = state.range(0);
  size_t bytes = 0;
  for (auto _ : state) {
    NumDC* r = NumDC::masterModelOptions(NumDC::staticClass(), nullptr, 6);
    r->limitsMgr()->hiLimit(900.0)->loLimit(100.0);
    for (int64_t i = 0; i < n; ++i) {
      r->number(static_cast<double>((i * 7919) % 1000));
      r->accumulate(static_cast<int32_t>(i), 0);
    }
    benchmark::DoNotOptimize(r->multiMemStats());
    auto* mem = static_cast<const dbl_ary*>(r->memArray());
    bytes = static_cast<size_t>(mem->capacity) * (sizeof(double) + 1);
    r->free();
  }
  state.SetComplexityN(n);
  state.counters["bytes_per_value"] = static_cast<double>(bytes) / static_cast<double>(n);
  state.counters["ns_per_store"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreResults)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
