// The white-light per-pixel extraction over a 64-slot frame queue of fringe packets, at
// 640 x 480 and 1024 x 1024 pixels, 8 and 16 bits; beside it one read of the same queue from
// memory (a plain sum of its values), the floor of any per-pixel pass; and the fixed-point
// transform of one pixel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fda_queue.h"

namespace {

// Width, height and bytes per sample of the queues timed.
void sizes(benchmark::internal::Benchmark* b) {
  for (int elem : {1, 2}) {
    b->Args({640, 480, elem});
    b->Args({1024, 1024, elem});
  }
}

void BM_FdaExtract(benchmark::State& state) {
  Setup s(int16_t(state.range(0)), int16_t(state.range(1)), int32_t(state.range(2)));
  const int64_t n = wn_area(s.q.window);
  for (auto _ : state) {
    std::fill(s.out.matrix, s.out.matrix + n, 0);
    int32_t computed = 0;
    if (fda_run_pixels(&s.p, &s.out, s.fits.data(), &computed, nullptr) || computed < n / 2)
      state.SkipWithError("extraction failed");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_FdaExtract)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The fixed-point transform of one pixel's 64 samples, on one thread.
void BM_Dft64(benchmark::State& state) {
  std::vector<uint8_t> samples(64 * 1024);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 2654435761u >> 24);
  int32_t re[9], im[9];
  size_t at = 0;
  for (auto _ : state) {
    dft64_bins(&samples[at], re, im);
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
    at = (at + 64) % samples.size();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Dft64);

void BM_QueueReadOnce(benchmark::State& state) {
  Setup s(int16_t(state.range(0)), int16_t(state.range(1)), int32_t(state.range(2)));
  const int64_t values = wn_area(s.q.window) * 64;
  for (auto _ : state) {
    uint64_t sum = 0;
    if (s.q.elem_size == 1) {
      const auto* v = static_cast<const uint8_t*>(s.q.matrix);
      for (int64_t i = 0; i < values; ++i) sum += v[i];
    } else {
      const auto* v = static_cast<const uint16_t*>(s.q.matrix);
      for (int64_t i = 0; i < values; ++i) sum += v[i];
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_QueueReadOnce)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
