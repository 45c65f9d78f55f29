// The white-light resolution modes and whole-scan types at camera size: the high-2G resolution
// (per-pixel extraction, normal and phase heights, gap connection, registration) of a 1024 x 1024
// queue of 64 frames, 8 and 16 bits; and the multi-modulation type's peak pass over a scan of
// 256 frames of 1024 x 1024 pixels in memory, one peak (rule 0) and two (rule 3), the heights
// given as the refined peak frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "analysis/white_light/fda_mm.h"
#include "analysis/white_light/fda_modes.h"
#include "core/hooks.h"
#include "fda_queue.h"

namespace {

void BM_High2g(benchmark::State& state) {
  Setup s(1024, 1024, int32_t(state.range(0)));
  const int64_t n = wn_area(s.q.window);
  s.p.fdaType = AC_FDA_RES_HIGH_2G;
  s.p.min_mod_pct = 2;
  s.p.noise_thresh = 50;
  s.p.num_disper = 1;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < kFdaMaxDisper; ++k)
      s.p.sys_disper[k] = s.p.sys_avg_k0[k] = s.p.matl_pcor[k] = s.p.matl_disper[k] = kNoFloat;
    std::fill(s.out.matrix, s.out.matrix + n, 0);
    state.ResumeTiming();
    if (ac_fda_high2g(&s.p, &s.out)) state.SkipWithError("high-2G failed");
  }
  int64_t valid = 0;
  for (int64_t i = 0; i < n; ++i) valid += dm_valid(s.out.matrix[i]);
  if (valid < n / 2) state.SkipWithError("too few heights");
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_High2g)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// 256 frames of 8-bit samples: a packet around frame a = 60 + (x + y) / 16 and, with two
// layers, a second one 90 frames later.
struct Scan {
  fdaParms p{};
  datamat out;
  Scan(int32_t rule) {
    const int16_t w = 1024, h = 1024;
    pxfbuf_init(&p.ramBuf);
    p.ramBuf.window = {0, 0, w, h};
    p.ramBuf.qsize = 256;
    p.ramBuf.n_buckets = 256;
    p.ramBuf.elem_size = 1;
    p.ramBuf.elem_res = 8;
    if (pxfbuf_alloc_queue(&p.ramBuf)) std::abort();
    const int64_t n = int64_t(w) * h;
    auto* v = static_cast<uint8_t*>(p.ramBuf.matrix);
    for (int64_t i = 0; i < n; ++i) {
      const int32_t a = 60 + int32_t((i % w) / 16 + (i / w) / 16) / 2;
      for (int32_t f = 0; f < 256; ++f) {
        double s = 0;
        for (int32_t c : {a, a + 90})
          if (c == a || rule == 3) s += (c == a ? 90 : 60) * std::exp(-std::pow((f - c) / 8.0, 2)) * std::cos(M_PI / 2 * (f - c));
        v[int64_t(f) * n + i] = uint8_t(std::lround(120 + s));
      }
    }
    dm_init_data(&out);
    out.window = p.ramBuf.window;
    if (dm_alloc_data(&out)) std::abort();
    p.fdaType = AC_FDA_RES_CENTROID;
    p.process_as_mm = 1;
    p.mmRule = rule;
    p.mmMinPeakSep = 25;
    p.mmScales[0] = 1;
    p.nframes = 256;
    p.RamptoPhase = 1024;
  }
  ~Scan() {
    pxfbuf_free(&p.ramBuf);
    dm_free_data(&out);
  }
};

void BM_MultiModulation(benchmark::State& state) {
  Scan s(int32_t(state.range(0)));
  const int64_t n = wn_area(s.out.window);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(s.out.matrix, s.out.matrix + n, 0);
    state.ResumeTiming();
    if (ac_fda_mm(&s.p, &s.out)) state.SkipWithError("multi-modulation failed");
  }
  int64_t valid = 0;
  for (int64_t i = 0; i < n; ++i) valid += dm_valid(s.out.matrix[i]);
  if (valid < n / 2) state.SkipWithError("too few heights");
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_MultiModulation)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
