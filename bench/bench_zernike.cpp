// Zernike fits on the shared 1024 x 1024 map (circular aperture, 5 % holes): the 37-term fit,
// accumulated point by point, and the 36-term fit through the symmetric point groups, plus
// generation of a 36-term surface. bench/numpy_zernike_bench.py times numpy's lstsq on the same
// design matrix and runs this program, so both figures come from one run.
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "aperture_map.h"

#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/texture/fits/zernike_surface.h"
#include "core/records.h"

namespace {

using bench::kSide;

struct Work {
  std::vector<int32_t> buf = bench::make_aperture_map();
  datamat m{};
  Work() {
    m.window = {0, 0, kSide, kSide};
    m.size = kSide * kSide;
    m.matrix = buf.data();
  }
};

void BM_ZernikeFit37(benchmark::State& state) {
  Work w;
  zernikeInfo info;
  for (auto _ : state) {
    if (zernike_fit(&w.m, nullptr, -1, -1, 1, 37, &info, nullptr, nullptr) != 0) std::abort();
    benchmark::DoNotOptimize(info.coef[6][36]);
  }
  state.counters["c3"] = info.coef[6][3];
}
BENCHMARK(BM_ZernikeFit37)->Unit(benchmark::kMillisecond);

void BM_ZernikeFit36Groups(benchmark::State& state) {
  Work w;
  zernikeInfo info;
  for (auto _ : state) {
    if (zernike_fit(&w.m, nullptr, -1, -1, 1, 36, &info, nullptr, nullptr) != 0) std::abort();
    benchmark::DoNotOptimize(info.coef[5][35]);
  }
}
BENCHMARK(BM_ZernikeFit36Groups)->Unit(benchmark::kMillisecond);

void BM_ZernikeSurface36(benchmark::State& state) {
  Work w;
  zernikeInfo info;
  zerngenInfo gen;
  if (zernike_fit(&w.m, nullptr, -1, -1, 1, 36, &info, &gen, nullptr) != 0) std::abort();
  for (auto _ : state) {
    zernike_surface(&w.m, &gen, 0);
    benchmark::DoNotOptimize(w.buf[kSide * 512 + 512]);
  }
}
BENCHMARK(BM_ZernikeSurface36)->Unit(benchmark::kMillisecond);

}  // namespace
