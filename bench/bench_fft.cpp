// A 1024 x 1024 two-dimensional FFT of real data through the library's wrapper, beside direct
// FFTW calls with plans made once: the same complex in-place transform with the same conversion
// of float input and output, and the real-to-complex transform that real data allow.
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

constexpr int kSide = 1024;
constexpr size_t kPoints = size_t(kSide) * kSide;

struct Floats {
  floatmat m;
  Floats() {
    dm_init_float(&m);
    m.window = {0, 0, kSide, kSide};
    if (dm_alloc_float(&m)) std::abort();
  }
  ~Floats() { dm_free_float(&m); }
};

std::vector<float> surface() {
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> v(kPoints);
  for (size_t k = 0; k < kPoints; ++k) v[k] = float(k % kSide) * 0.01f + noise(rng);
  return v;
}

void BM_WrapperRealData(benchmark::State& state) {
  const std::vector<float> input = surface();
  Floats re, im;
  std::fill(im.m.matrix, im.m.matrix + kPoints, 0.0f);
  // The plan is made once, before timing.
  if (u_fft(&re.m, &im.m, kSide, 2, 0) != 0) {
    state.SkipWithError("u_fft failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(input.begin(), input.end(), re.m.matrix);
    std::fill(im.m.matrix, im.m.matrix + kPoints, 0.0f);
    state.ResumeTiming();
    if (u_fft(&re.m, &im.m, kSide, 2, 0) != 0) state.SkipWithError("u_fft failed");
    benchmark::DoNotOptimize(re.m.matrix);
  }
}
// On one thread, as the peers below; then on the shared workers (wall time).
void BM_WrapperRealDataOneThread(benchmark::State& state) {
  u_set_parallel_threads(1);
  BM_WrapperRealData(state);
  u_set_parallel_threads(0);
}
BENCHMARK(BM_WrapperRealDataOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperRealData)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectComplexInPlace(benchmark::State& state) {
  const std::vector<float> input = surface();
  std::vector<float> re(kPoints), im(kPoints, 0.0f);
  fftw_complex* c = fftw_alloc_complex(kPoints);
  fftw_plan plan;
  {
    std::lock_guard<std::mutex> lock(u_fft_planner_lock());
    plan = fftw_plan_dft_2d(kSide, kSide, c, c, FFTW_FORWARD, FFTW_MEASURE);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(input.begin(), input.end(), re.begin());
    state.ResumeTiming();
    for (size_t k = 0; k < kPoints; ++k) {
      c[k][0] = re[k];
      c[k][1] = -double(im[k]);
    }
    fftw_execute(plan);
    for (size_t k = 0; k < kPoints; ++k) {
      re[k] = float(c[k][0]);
      im[k] = float(-c[k][1]);
    }
    benchmark::DoNotOptimize(re.data());
  }
  fftw_destroy_plan(plan);
  fftw_free(c);
}
BENCHMARK(BM_DirectComplexInPlace)->Unit(benchmark::kMillisecond);

void BM_DirectRealToComplex(benchmark::State& state) {
  const std::vector<float> input = surface();
  double* r = fftw_alloc_real(kPoints);
  fftw_complex* c = fftw_alloc_complex(size_t(kSide) * (kSide / 2 + 1));
  fftw_plan plan;
  {
    std::lock_guard<std::mutex> lock(u_fft_planner_lock());
    plan = fftw_plan_dft_r2c_2d(kSide, kSide, r, c, FFTW_MEASURE);
  }
  for (auto _ : state) {
    for (size_t k = 0; k < kPoints; ++k) r[k] = input[k];
    fftw_execute(plan);
    benchmark::DoNotOptimize(c);
  }
  fftw_destroy_plan(plan);
  fftw_free(r);
  fftw_free(c);
}
BENCHMARK(BM_DirectRealToComplex)->Unit(benchmark::kMillisecond);

}  // namespace
