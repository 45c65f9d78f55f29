// The BRDF of a 1024 x 1024 height map: one windowed 2-D transform and its power spectrum, then
// 400 samples of the scatter curve; bench/brdf_numpy_bench.py times numpy computing the same spectrum.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "analysis/texture/spectra/brdf.h"
#include "core/record_alloc.h"

namespace {

void BM_Brdf(benchmark::State& state) {
  const int side = int(state.range(0));
  datamat m;
  dm_init_data(&m);
  m.window = {0, 0, int16_t(side), int16_t(side)};
  if (dm_alloc_data(&m)) std::abort();
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0, 50);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      m.matrix[size_t(y) * side + x] = int32_t(std::lround(2000 * std::sin(2 * M_PI * x / 16.0) + noise(rng)));
  flt_pnt2_ary out;
  dm_init_flt_pnt2_ary(&out);
  out.count = 400;
  if (dm_alloc_flt_pnt2_ary(&out)) std::abort();
  for (auto _ : state) {
    if (br_brdf(&m, 632.8e-9, 1, 0.5, 1e-6, 632.8e-9, 1.5, 45, 0, &out)) std::abort();
    benchmark::DoNotOptimize(out.items);
  }
  dm_free_flt_pnt2_ary(&out);
  dm_free_data(&m);
}
BENCHMARK(BM_Brdf)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
