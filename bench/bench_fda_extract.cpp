// The white-light per-pixel extraction over a 64-slot frame queue of fringe packets, at
// 640 x 480 and 1024 x 1024 pixels, 8 and 16 bits; beside it one read of the same queue from
// memory (a plain sum of its values), the floor of any per-pixel pass; and the fixed-point
// transform of one pixel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_extract.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {

struct Setup {
  fbmat q;
  std::vector<int32_t> pfn;
  datamat out;
  std::vector<pixelFit> fits;
  fdaParms p{};
  Setup(int16_t w, int16_t h, int32_t elem) {
    pxfbuf_init(&q);
    q.window = {0, 0, w, h};
    q.qsize = 64;
    q.elem_size = elem;
    q.elem_res = elem == 1 ? 8 : 12;
    if (pxfbuf_alloc_queue(&q)) std::abort();
    const int64_t n = int64_t(w) * h;
    pfn.resize(size_t(n));
    const double amp = elem == 1 ? 90 : 1500, mid = elem == 1 ? 128 : 2048;
    for (int64_t i = 0; i < n; ++i) {
      const int32_t a = 100 + int32_t((i % w) / 16 + (i / w) / 16);
      pfn[size_t(i)] = a;
      for (int32_t f = a - 32; f < a + 32; ++f) {
        const double v = mid + amp * std::exp(-std::pow((f - a) / 12.0, 2)) * std::cos(M_PI / 2 * (f - a) + 0.001 * double(i % 97));
        const int64_t at = int64_t(f % 64) * n + i;
        if (elem == 1)
          static_cast<uint8_t*>(q.matrix)[at] = uint8_t(std::lround(v));
        else
          static_cast<uint16_t*>(q.matrix)[at] = uint16_t(std::lround(v));
      }
    }
    dm_init_data(&out);
    out.window = q.window;
    if (dm_alloc_data(&out)) std::abort();
    fits.resize(size_t(n + 2));
    p.pxfbuf = q;
    p.pfn = pfn.data();
    p.nframes = 256;
    p.RamptoPhase = 1024;
    p.fringeType = 1;
    p.qsizeUsed = 64;
    p.mod_thresh = 2.0f * 2.0f * 6.872e12f;
    fdaFirstBin = 13, fdaBinCount = 8;
    fdaSpectrumFn8 = fda_spec8_band;
    fdaSpectrumFn16 = fda_spec16_band;
  }
  ~Setup() {
    pxfbuf_free(&q);
    dm_free_data(&out);
  }
};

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
