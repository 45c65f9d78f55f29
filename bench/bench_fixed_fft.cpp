// The fixed-point FFT of 1024-point rows (1024 of them, as one 1024 x 1024 row pass), a full
// 1024 x 1024 two-dimensional fixed-point transform, the point spread function of a 1024 x 1024
// pupil in both modes, and its transfer function (the transform of the PSF power back), with the
// transforms of real data and, beside it, the same chain through the complex transform.
// bench/numpy_fixed_fft_bench.py times numpy.fft on the same sizes and this program in one run.
// BM_MtfLanes compares the transform's two vector widths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/kernels/fixed_fft.h"
#include "analysis/texture/spectra/point_spread_function.h"
#include "core/records.h"

namespace {

constexpr int kSide = 1024;

std::vector<int32_t> noise(size_t n, uint32_t seed) {
  std::vector<int32_t> v(n);
  for (size_t k = 0; k < n; ++k) {
    seed = seed * 1664525u + 1013904223u;
    v[k] = int32_t(seed >> 17) - 16384;
  }
  return v;
}

struct Mat {
  std::vector<int32_t> buf;
  datamat m{};
  Mat(int side, std::vector<int32_t> v) : buf(std::move(v)) {
    buf.resize(size_t(side) * side);
    m.window = {0, 0, int16_t(side), int16_t(side)};
    m.size = int32_t(buf.size());
    m.matrix = buf.data();
  }
};

void BM_FixedFftRows1024(benchmark::State& state) {
  const auto re0 = noise(size_t(kSide) * kSide, 1), im0 = noise(size_t(kSide) * kSide, 2);
  std::vector<int32_t> re(re0.size()), im(im0.size());
  fxfft_bitrev_table(kSide);
  fxfft_twiddles(0, kSide);
  int16_t counters[kSide] = {};
  for (auto _ : state) {
    state.PauseTiming();
    re = re0;
    im = im0;
    state.ResumeTiming();
    for (int r = 0; r < kSide; ++r)
      fxfft_transform(re.data() + size_t(r) * kSide, im.data() + size_t(r) * kSide, kSide, 1, counters, r);
    benchmark::DoNotOptimize(re.data());
  }
}
BENCHMARK(BM_FixedFftRows1024)->Unit(benchmark::kMillisecond);

void BM_FixedFft2d1024(benchmark::State& state) {
  const auto re0 = noise(size_t(kSide) * kSide, 3);
  for (auto _ : state) {
    state.PauseTiming();
    Mat re(kSide, re0), im(kSide, {});
    fxfft_bitrev_table(kSide);
    state.ResumeTiming();
    fxfft_transform_2d(&re.m, &im.m, kSide, 0, 0, kSide - 1, kSide, false);
    benchmark::DoNotOptimize(re.buf.data());
  }
}
BENCHMARK(BM_FixedFft2d1024)->Unit(benchmark::kMillisecond);

// A 1024 x 1024 pupil with a little defocus, phase counts of 2^15 per wave.
const Mat& pupil() {
  static const Mat p = [] {
    std::vector<int32_t> v(size_t(kSide) * kSide, kNoData);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const double u = (x - 511.5) / 512, w = (y - 511.5) / 512, r2 = u * u + w * w;
        if (r2 <= 1) v[size_t(y) * kSide + x] = int32_t(0.1 * (2 * r2 - 1) * 32768);
      }
    return Mat(kSide, v);
  }();
  return p;
}

void BM_Psf(benchmark::State& state) {
  const bool high = state.range(0) == 1;
  const int m = high ? 64 : 256;
  Mat psf(m, {});
  psfInfo info{};
  for (auto _ : state)
    if (ps_psf(&pupil().m, &pupil().m.window, &psf.m, &info, 0.6328e-6, 1.0, 0.1, high, 1))
      state.SkipWithError("psf failed");
}
BENCHMARK(BM_Psf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The transfer function of a pupil of half the side in one quadrant of a side x side field
// (state.range(0)): forward transform of the pupil field, power, and the transform of the power
// back (the pupil's autocorrelation).
// real: the transforms of real data (both are), as fxfft_transform_2d_real makes them; else as
// complex data.
void mtf_chain(benchmark::State& state, bool real) {
  const int side = int(state.range(0)), q = side / 4;
  std::vector<int32_t> field(size_t(side) * side, 0), imag(field.size(), 0);
  for (int y = 0; y < 2 * q; ++y)
    for (int x = 0; x < 2 * q; ++x) {
      const double u = (x - q + 0.5) / q, w = (y - q + 0.5) / q;
      if (u * u + w * w <= 1) field[size_t(y) * side + x] = 20000;
    }
  // The matrices are made once: only the chain is timed, not the freeing of its input (as the
  // peer's input is made once too).
  Mat re(side, field), im(side, imag);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(field.begin(), field.end(), re.buf.begin());
    std::copy(imag.begin(), imag.end(), im.buf.begin());
    fxfft_bitrev_table(side);
    state.ResumeTiming();
    if (real)
      fxfft_transform_2d_real(&re.m, &im.m, side, 0, 0, 2 * q - 1);
    else
      fxfft_transform_2d(&re.m, &im.m, side, 0, 0, 2 * q - 1, side, false);
    fxfft_power(&re.m, &im.m);
    for (auto& v : re.buf) v = int32_t(uint32_t(v) >> 8);
    std::fill(im.buf.begin(), im.buf.end(), 0);
    if (real)
      fxfft_transform_2d_real(&re.m, &im.m, side, 1, 0, side - 1);
    else
      fxfft_transform_2d(&re.m, &im.m, side, 1, 0, side - 1, side, false);
    benchmark::DoNotOptimize(re.buf.data());
  }
}
void BM_Mtf(benchmark::State& state) { mtf_chain(state, true); }
void BM_MtfComplex(benchmark::State& state) { mtf_chain(state, false); }
BENCHMARK(BM_Mtf)->ArgName("side")->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MtfComplex)->ArgName("side")->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

// The same chain on vectors of 8 and of 16 lanes (where the processor has 512-bit registers; on
// another, both rows run 8): the widths' times side by side, measured in one run.
void BM_MtfLanes(benchmark::State& state) {
  const int was = fxfft_set_lanes(int(state.range(1)));
  BM_Mtf(state);
  state.counters["lanes"] = fxfft_lanes();
  fxfft_set_lanes(was);
}
BENCHMARK(BM_MtfLanes)
    ->ArgNames({"side", "lanes"})
    ->ArgsProduct({{512, 1024, 2048}, {8, 16}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
