// Surface fits and map processing on a 1024 x 1024 map with a circular aperture and 5 % holes: the
// plane and sphere fits (compare tools/numpy_fit_bench.py, which fits the same map with numpy), fit
// and removal, one trimming pass, hole filling, and the four in a row; the plane fitted and removed
// also at 512, 1024 and 2048 on a side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "aperture_map.h"

#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_trim.h"
#include "core/records.h"
#include "core/region/hole_fill.h"

namespace {

using bench::kSide;

std::vector<int32_t> make_map() { return bench::make_aperture_map(); }

const std::vector<int32_t>& base_map() {
  static const std::vector<int32_t> m = make_map();
  return m;
}

struct Work {
  std::vector<int32_t> buf = base_map();
  datamat m{};
  Work() {
    m.window = {0, 0, kSide, kSide};
    m.size = kSide * kSide;
    m.matrix = buf.data();
  }
  void reset() { std::memcpy(buf.data(), base_map().data(), buf.size() * sizeof(int32_t)); }
};

void BM_PlaneAndSphereFit(benchmark::State& state) {
  Work w;
  surfInfo plane, sphere;
  for (auto _ : state) {
    (void)fi_fit_poly_surf(&w.m, nullptr, FIT_PLANE, &plane, nullptr);
    (void)fi_fit_poly_surf(&w.m, nullptr, FIT_SPHERE, &sphere, nullptr);
    benchmark::DoNotOptimize(sphere.x2y2_coef);
  }
}
BENCHMARK(BM_PlaneAndSphereFit)->Unit(benchmark::kMillisecond);

void BM_AllFits(benchmark::State& state) {
  Work w;
  allSurfInfo all;
  for (auto _ : state) {
    (void)fi_fit_all_surfs(&w.m, nullptr, &all);
    benchmark::DoNotOptimize(all.cyl_rms);
  }
}
BENCHMARK(BM_AllFits)->Unit(benchmark::kMillisecond);

// Each step below starts from a fresh copy of the map; the copy (4 MB) is part of the time.
void BM_Copy(benchmark::State& state) {
  Work w;
  for (auto _ : state) {
    w.reset();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

void BM_SphereFitAndRemove(benchmark::State& state) {
  Work w;
  for (auto _ : state) {
    w.reset();
    (void)u_fit_remove(&w.m, FIT_SPHERE, nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SphereFitAndRemove)->Unit(benchmark::kMillisecond);

// The plane fitted and removed on the aperture map at the side state.range(0); the copy of the
// map before each removal is not timed.
void BM_PlaneRemoval(benchmark::State& state) {
  const int side = int(state.range(0));
  const std::vector<int32_t> base = bench::make_aperture_map(1, false, side);
  std::vector<int32_t> buf(base.size());
  datamat m{};
  m.window = {0, 0, int16_t(side), int16_t(side)};
  m.size = side * side;
  m.matrix = buf.data();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buf.data(), base.data(), buf.size() * sizeof(int32_t));
    state.ResumeTiming();
    (void)u_fit_remove(&m, FIT_PLANE, nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlaneRemoval)->ArgName("side")->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_RemoveOnly(benchmark::State& state) {
  Work w;
  surfInfo fit;
  (void)fi_fit_poly_surf(&w.m, nullptr, state.range(0), &fit, nullptr);
  for (auto _ : state) {
    w.reset();
    (void)mt_subtract_fit(&w.m, &w.m.window, &fit, INT32_MIN, INT32_MAX);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RemoveOnly)->Arg(FIT_PLANE)->Arg(FIT_SPHERE)->Arg(FIT_CYLINDER)->Unit(benchmark::kMillisecond);

void BM_TrimOnePass(benchmark::State& state) {
  Work w;
  for (auto _ : state) {
    w.reset();
    (void)mt_trim_data(&w.m, nullptr, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrimOnePass)->Unit(benchmark::kMillisecond);

void BM_FillHoles(benchmark::State& state) {
  Work w;
  for (auto _ : state) {
    w.reset();
    (void)mt_fill_data_holes(&w.m, -1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillHoles)->Unit(benchmark::kMillisecond);

// The fill alone on the map as the sphere removal and one trimming pass leave it: the trim grows
// the scattered holes into small regions, each filled from a fit around it.
void BM_FillHolesAfterTrim(benchmark::State& state) {
  Work w;
  for (auto _ : state) {
    state.PauseTiming();
    w.reset();
    (void)u_fit_remove(&w.m, FIT_SPHERE, nullptr);
    (void)mt_trim_data(&w.m, nullptr, 1);
    state.ResumeTiming();
    (void)mt_fill_data_holes(&w.m, -1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillHolesAfterTrim)->Unit(benchmark::kMillisecond);

// The whole sequence: fit and remove the sphere, trim one layer, fill the holes.
void BM_FitRemoveTrimFill(benchmark::State& state) {
  Work w;
  for (auto _ : state) {
    w.reset();
    (void)u_fit_remove(&w.m, FIT_SPHERE, nullptr);
    (void)mt_trim_data(&w.m, nullptr, 1);
    (void)mt_fill_data_holes(&w.m, -1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FitRemoveTrimFill)->Unit(benchmark::kMillisecond);

}  // namespace
