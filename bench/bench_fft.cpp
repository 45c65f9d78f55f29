// Two-dimensional FFTs of real data (512, 1024 and 2048 on a side) through the library's wrapper,
// beside direct FFTW calls with plans made once: the same complex in-place transform with the same
// conversion of float input and output, and the real-to-complex transforms that real data allow,
// in double and in single precision, both alone and writing the same full re/im planes as the
// wrapper.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

#include "core/numeric/fft.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"

namespace {

struct Floats {
  floatmat m;
  explicit Floats(int side) {
    dm_init_float(&m);
    m.window = {0, 0, int16_t(side), int16_t(side)};
    if (dm_alloc_float(&m)) std::abort();
  }
  ~Floats() { dm_free_float(&m); }
};

std::vector<float> surface(int side) {
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  const size_t points = size_t(side) * side;
  std::vector<float> v(points);
  for (size_t k = 0; k < points; ++k) v[k] = float(k % side) * 0.01f + noise(rng);
  return v;
}

void BM_WrapperRealData(benchmark::State& state) {
  const int side = int(state.range(0));
  const size_t points = size_t(side) * side;
  const std::vector<float> input = surface(side);
  Floats re(side), im(side);
  std::fill(im.m.matrix, im.m.matrix + points, 0.0f);
  // The plan is made once, before timing.
  if (u_fft(&re.m, &im.m, side, 2, 0) != 0) {
    state.SkipWithError("u_fft failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(input.begin(), input.end(), re.m.matrix);
    std::fill(im.m.matrix, im.m.matrix + points, 0.0f);
    state.ResumeTiming();
    if (u_fft(&re.m, &im.m, side, 2, 0) != 0) state.SkipWithError("u_fft failed");
    benchmark::DoNotOptimize(re.m.matrix);
  }
}
// On one thread, as the peers below; then on the shared workers (wall time).
void BM_WrapperRealDataOneThread(benchmark::State& state) {
  u_set_parallel_threads(1);
  BM_WrapperRealData(state);
  u_set_parallel_threads(0);
}
BENCHMARK(BM_WrapperRealDataOneThread)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperRealData)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

// The single-precision real transform into the same full planes, on one thread and on the
// shared workers.
void BM_WrapperRealSingle(benchmark::State& state) {
  const int side = int(state.range(0));
  const std::vector<float> input = surface(side);
  Floats re(side), im(side);
  if (u_fft_real_forward_2d_single(input.data(), &re.m, &im.m, side, side) != 0) {
    state.SkipWithError("transform failed");
    return;
  }
  for (auto _ : state) {
    if (u_fft_real_forward_2d_single(input.data(), &re.m, &im.m, side, side) != 0) state.SkipWithError("transform failed");
    benchmark::DoNotOptimize(re.m.matrix);
  }
}
void BM_WrapperRealSingleOneThread(benchmark::State& state) {
  u_set_parallel_threads(1);
  BM_WrapperRealSingle(state);
  u_set_parallel_threads(0);
}
BENCHMARK(BM_WrapperRealSingleOneThread)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperRealSingle)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectComplexInPlace(benchmark::State& state) {
  const int side = int(state.range(0));
  const size_t points = size_t(side) * side;
  const std::vector<float> input = surface(side);
  std::vector<float> re(points), im(points, 0.0f);
  fftw_complex* c = fftw_alloc_complex(points);
  fftw_plan plan;
  {
    std::lock_guard<std::mutex> lock(u_fft_planner_lock());
    plan = fftw_plan_dft_2d(side, side, c, c, FFTW_FORWARD, FFTW_MEASURE);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(input.begin(), input.end(), re.begin());
    state.ResumeTiming();
    for (size_t k = 0; k < points; ++k) {
      c[k][0] = re[k];
      c[k][1] = -double(im[k]);
    }
    fftw_execute(plan);
    for (size_t k = 0; k < points; ++k) {
      re[k] = float(c[k][0]);
      im[k] = float(-c[k][1]);
    }
    benchmark::DoNotOptimize(re.data());
  }
  fftw_destroy_plan(plan);
  fftw_free(c);
}
BENCHMARK(BM_DirectComplexInPlace)->Arg(1024)->Unit(benchmark::kMillisecond);

// The half spectrum (rows of side / 2 + 1 bins) written out as the wrapper writes it: full
// re and im planes in our sign, the other half from X(-v, -u) = conj(X(v, u)).
template <class C>
void full_planes(const C* c, int side, float* re, float* im) {
  const int half = side / 2 + 1;
  for (int v = 0; v < side; ++v) {
    const C* row = c + size_t(v) * half;
    const C* mirror = c + size_t((side - v) % side) * half;
    float* pr = re + size_t(v) * side;
    float* pi = im + size_t(v) * side;
    for (int u = 0; u < half; ++u) {
      pr[u] = float(row[u][0]);
      pi[u] = float(-row[u][1]);
    }
    for (int u = half; u < side; ++u) {
      pr[u] = float(mirror[side - u][0]);
      pi[u] = float(mirror[side - u][1]);
    }
  }
}

// FFTW's real-to-complex transform in double (state.range(1) = 0) or single precision (1), with
// the float input converted in, and with state.range(2) = 1 the full planes written out.
void BM_DirectRealToComplex(benchmark::State& state) {
  const int side = int(state.range(0));
  const bool single = state.range(1) != 0, full = state.range(2) != 0;
  const size_t points = size_t(side) * side, bins = size_t(side) * (side / 2 + 1);
  const std::vector<float> input = surface(side);
  std::vector<float> re(points), im(points);
  double* r = nullptr;
  fftw_complex* c = nullptr;
  float* rf = nullptr;
  fftwf_complex* cf = nullptr;
  fftw_plan plan = nullptr;
  fftwf_plan planf = nullptr;
  {
    std::lock_guard<std::mutex> lock(u_fft_planner_lock());
    if (single) {
      rf = fftwf_alloc_real(points);
      cf = fftwf_alloc_complex(bins);
      planf = fftwf_plan_dft_r2c_2d(side, side, rf, cf, FFTW_MEASURE);
    } else {
      r = fftw_alloc_real(points);
      c = fftw_alloc_complex(bins);
      plan = fftw_plan_dft_r2c_2d(side, side, r, c, FFTW_MEASURE);
    }
  }
  for (auto _ : state) {
    if (single) {
      std::copy(input.begin(), input.end(), rf);
      fftwf_execute(planf);
      if (full) full_planes(cf, side, re.data(), im.data());
      benchmark::DoNotOptimize(cf);
    } else {
      for (size_t k = 0; k < points; ++k) r[k] = input[k];
      fftw_execute(plan);
      if (full) full_planes(c, side, re.data(), im.data());
      benchmark::DoNotOptimize(c);
    }
    benchmark::DoNotOptimize(re.data());
  }
  if (single) {
    fftwf_destroy_plan(planf);
    fftwf_free(rf);
    fftwf_free(cf);
  } else {
    fftw_destroy_plan(plan);
    fftw_free(r);
    fftw_free(c);
  }
}
BENCHMARK(BM_DirectRealToComplex)
    ->ArgsProduct({{512, 1024, 2048}, {0, 1}, {0, 1}})
    ->ArgNames({"side", "single", "full"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
