// Spline, FFT and moving-window filters, the two-dimensional FFT and the averaged power spectrum
// on the 1024 x 1024 aperture map, and the profile filters on profiles of 10^6 points.
// bench/scipy_spectral_bench.py times scipy's counterparts and this program in one run.
// The autocorrelation map of a map's spectrum and the averaged row spectrum are also timed at
// 512, 1024 and 2048 on a side, on one thread and on the shared workers;
// bench/opencv_hot_kernels_bench.py times numpy's counterparts of those on one core.
// BM_SpectrumCopy copies the spectrum's two planes on the shared workers: the bandwidth bound of
// the threaded autocorrelation, which reads them twice and writes a map and a half spectrum.
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "aperture_map.h"
#include "parallel_copy.h"

#include "analysis/kernels/spline_filter.h"
#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/filters/areal_gauss_filter.h"
#include "analysis/texture/spectra/fft2d.h"
#include "analysis/texture/filters/profile_filters.h"
#include "analysis/texture/spectra/profile_spectrum.h"
#include "analysis/texture/spectra/spectrum_texture.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "core/system/parallel_bands.h"

namespace {

using bench::kSide;
constexpr int kProfile = 1000000;

const std::vector<int32_t>& base_map() {
  static const std::vector<int32_t> m = bench::make_aperture_map();
  return m;
}

// The profile: waviness, roughness and a few spikes, in counts.
const std::vector<int32_t>& base_profile() {
  static const std::vector<int32_t> p = [] {
    std::vector<int32_t> v(kProfile);
    for (int i = 0; i < kProfile; ++i) {
      const uint32_t u = bench::mix(i, 7);
      v[i] = int32_t(std::lround(3000 * std::sin(i / 2000.0) + 400 * std::sin(i / 37.0))) +
             int32_t(u % 201) - 100 + (u % 5000 == 0 ? 20000 : 0);
    }
    return v;
  }();
  return p;
}

struct Map {
  std::vector<int32_t> buf = base_map();
  datamat m{};
  Map() {
    m.window = {0, 0, kSide, kSide};
    m.size = kSide * kSide;
    m.matrix = buf.data();
  }
  void reset() { std::memcpy(buf.data(), base_map().data(), buf.size() * sizeof(int32_t)); }
};

// Pixel 1 um, cut-off 0.08 mm: 80 pixels.
void BM_GaussSplineLowPass(benchmark::State& state) {
  Map map;
  const int robust = int(state.range(0));
  if (mt_filter_gauss(&map.m, 1.0, 0.08, 0, 0, kRobustSplineK, GAUSS_LOW_PASS, robust, 1, 100) != 0)
    std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
    if (mt_filter_gauss(&map.m, 1.0, 0.08, 0, 0, kRobustSplineK, GAUSS_LOW_PASS, robust, 1, 100))
      state.SkipWithError("filter failed");
  }
}
BENCHMARK(BM_GaussSplineLowPass)->Arg(GAUSS_PLAIN)->Arg(GAUSS_ROBUST)->Unit(benchmark::kMillisecond);

// The filtering passes alone, on doubles, as the scipy counterpart filters an array.
void BM_SplineFilter2d(benchmark::State& state) {
  std::vector<double> in(size_t(kSide) * kSide), out(in.size());
  for (size_t k = 0; k < in.size(); ++k) in[k] = base_map()[k] < kNoDataMin ? base_map()[k] : kNoDouble;
  std::vector<double*> ri(kSide), ro(kSide);
  for (int y = 0; y < kSide; ++y) ri[y] = in.data() + size_t(y) * kSide, ro[y] = out.data() + size_t(y) * kSide;
  for (auto _ : state)
    if (!mt_spline_filter_2d(ri.data(), ro.data(), kSide, kSide, 1.0, 1.0, 0.08, 0.08, 0.0, -1))
      state.SkipWithError("filter failed");
}
BENCHMARK(BM_SplineFilter2d)->Unit(benchmark::kMillisecond);

// FFTW plans are made once per size and direction; the first call of the process pays for them.
void warm_fft_filter() {
  Map map;
  double lo = HUGE_VAL, hi = 40.0 / kSide;
  if (mt_filter_fft(&map.m, &lo, &hi, 1, FFT_EDGE_GAUSS, 0, 0, nullptr) != 0) std::abort();
}

void BM_FftFilterLowPass(benchmark::State& state) {
  warm_fft_filter();
  Map map;
  for (auto _ : state) {
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
    double lo = HUGE_VAL, hi = 40.0 / kSide;
    if (mt_filter_fft(&map.m, &lo, &hi, 1, FFT_EDGE_GAUSS, 0, 0, nullptr)) state.SkipWithError("filter failed");
  }
}
BENCHMARK(BM_FftFilterLowPass)->Unit(benchmark::kMillisecond);

void BM_Fft2dForward(benchmark::State& state) {
  warm_fft_filter();
  Map map;
  for (auto _ : state) {
    floatmat re, im;
    dm_init_float(&re);
    dm_init_float(&im);
    if (mt_fft2d_forward(&map.m, 0, 0, &re, &im)) state.SkipWithError("fft failed");
    dm_free_float(&re);
    dm_free_float(&im);
  }
}
BENCHMARK(BM_Fft2dForward)->Unit(benchmark::kMillisecond);

// Every row must hold data (an empty first row ends the average), so the holes are zeros here.
void BM_AvgXPsd(benchmark::State& state) {
  Map map;
  for (auto& v : map.buf)
    if (v >= kNoDataMin) v = 0;
  flt_pnt2_ary out;
  dm_init_flt_pnt2_ary(&out);
  if (mt_avg_x_psd(&map.m, 1.0, 1.0, &out) != 0) std::abort();
  for (auto _ : state) if (mt_avg_x_psd(&map.m, 1.0, 1.0, &out) != 0) std::abort();
  dm_free_flt_pnt2_ary(&out);
}
BENCHMARK(BM_AvgXPsd)->Unit(benchmark::kMillisecond);

// The aperture map of the given side with its holes as zeros (every row then has data).
struct SidedMap {
  std::vector<int32_t> buf;
  datamat m{};
  explicit SidedMap(int side) : buf(bench::make_aperture_map(1, false, side)) {
    for (auto& v : buf)
      if (v >= kNoDataMin) v = 0;
    m.window = {0, 0, int16_t(side), int16_t(side)};
    m.size = side * side;
    m.matrix = buf.data();
  }
};

// state.range(0): the side; state.range(1): 1 on one thread, 0 on the shared workers.
void on_threads(benchmark::State& state) { u_set_parallel_threads(state.range(1) ? 1 : 0); }

// The autocorrelation map (level 1000) of the spectrum of the map.
void BM_AutocorrMap(benchmark::State& state) {
  on_threads(state);
  SidedMap map(int(state.range(0)));
  floatmat re, im;
  dm_init_float(&re);
  dm_init_float(&im);
  if (mt_fft2d_forward(&map.m, 0, 0, &re, &im)) std::abort();
  datamat out{};
  if (mt_autocorr_map(&re, &im, &out, 1000)) std::abort();
  for (auto _ : state)
    if (mt_autocorr_map(&re, &im, &out, 1000)) state.SkipWithError("autocorrelation failed");
  dm_free_data(&out);
  dm_free_float(&re);
  dm_free_float(&im);
  u_set_parallel_threads(0);
}
BENCHMARK(BM_AutocorrMap)
    ->ArgsProduct({{512, 1024, 2048}, {1, 0}})
    ->ArgNames({"side", "one"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The spectrum's re and im planes copied on the shared workers.
void BM_SpectrumCopy(benchmark::State& state) {
  on_threads(state);
  const size_t n = size_t(state.range(0)) * size_t(state.range(0));
  std::vector<float> re(n, 1.0f), im(n, 2.0f), to_re(n), to_im(n);
  for (auto _ : state) {
    bench::parallel_copy(re.data(), to_re.data(), n * sizeof(float));
    bench::parallel_copy(im.data(), to_im.data(), n * sizeof(float));
    benchmark::ClobberMemory();
  }
  u_set_parallel_threads(0);
}
BENCHMARK(BM_SpectrumCopy)
    ->ArgsProduct({{512, 1024, 2048}, {1, 0}})
    ->ArgNames({"side", "one"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The spectrum averaged over the rows.
void BM_AvgXPsdSides(benchmark::State& state) {
  on_threads(state);
  SidedMap map(int(state.range(0)));
  flt_pnt2_ary out;
  dm_init_flt_pnt2_ary(&out);
  if (mt_avg_x_psd(&map.m, 1.0, 1.0, &out) != 0) std::abort();
  for (auto _ : state) if (mt_avg_x_psd(&map.m, 1.0, 1.0, &out) != 0) std::abort();
  dm_free_flt_pnt2_ary(&out);
  u_set_parallel_threads(0);
}
BENCHMARK(BM_AvgXPsdSides)
    ->ArgsProduct({{512, 1024, 2048}, {1, 0}})
    ->ArgNames({"side", "one"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct Profile {
  slice s;
  Profile() {
    dm_init_slice(&s);
    s.count = kProfile;
    if (dm_alloc_slice(&s) != 0) std::abort();
    reset();
  }
  ~Profile() { dm_free_slice(&s); }
  void reset() {
    const auto& v = base_profile();
    for (int i = 0; i < kProfile; ++i) s.items[i] = {i, 0, v[i]};
  }
};

// Autocovariance of 1024 profiles of 1000 points: the first 1000 columns of each row of the map
// without aperture or holes, one profile after the other.
void BM_ProfileAutocov(benchmark::State& state) {
  constexpr int kPoints = 1000;
  const std::vector<int32_t> whole = bench::make_aperture_map(1, true);
  std::vector<slice> rows(kSide);
  for (int y = 0; y < kSide; ++y) {
    dm_init_slice(&rows[size_t(y)]);
    rows[size_t(y)].count = kPoints;
    if (dm_alloc_slice(&rows[size_t(y)]) != 0) std::abort();
    for (int x = 0; x < kPoints; ++x) rows[size_t(y)].items[x] = {x, y, whole[size_t(y) * kSide + size_t(x)]};
  }
  auto info = std::make_unique<autocovInfo>();
  for (auto _ : state)
    for (const slice& s : rows) {
      if (calc_autocov_info(&s, info.get()) != 0) state.SkipWithError("autocovariance failed");
      benchmark::DoNotOptimize(info->corr_length);
    }
  for (slice& s : rows) dm_free_slice(&s);
}
BENCHMARK(BM_ProfileAutocov)->Unit(benchmark::kMillisecond);

void BM_ProfileSpline(benchmark::State& state) {
  Profile p;
  const int type = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
    if (sm_filter_spline(&p.s, 1.0, 0.8, 0.0, 1, type)) state.SkipWithError("filter failed");
  }
}
BENCHMARK(BM_ProfileSpline)->Arg(SPLINE_PLAIN)->Arg(SPLINE_ROBUST)->Unit(benchmark::kMillisecond);

void BM_ProfileWindow(benchmark::State& state) {
  Profile p;
  const int type = int(state.range(0)), k = int(state.range(1));
  auto* f = type == WINDOW_AVERAGE ? sm_filter_average : type == WINDOW_MEDIAN ? sm_filter_median : sm_filter_2sigma;
  for (auto _ : state) {
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
    if (f(&p.s, k, 0)) state.SkipWithError("filter failed");
  }
}
BENCHMARK(BM_ProfileWindow)
    ->ArgsProduct({{WINDOW_AVERAGE, WINDOW_MEDIAN, WINDOW_2SIGMA}, {11, 101}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
