// Acquisition-side and special-analysis kernels at 1024 x 1024: the intensity image of 11 frames,
// the flat-field multiplication, the slope magnitude map and the radial derivative map of the
// benchmarks' aperture map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "aperture_map.h"

#include "analysis/flat_field.h"
#include "analysis/texture/frames/intensity_image.h"
#include "analysis/texture/maps/rotational_derivative.h"
#include "analysis/texture/maps/slope_maps.h"
#include "core/records.h"

namespace {

using bench::kSide;
constexpr int kFrames = 11;
const windowInfo kWindow{0, 0, kSide, kSide};

// Wraps a buffer without copying it: the vector must outlive the record and must not be resized,
// or matrix dangles. The size counts the samples of all frames together, 11 * 1024 * 1024 =
// 11534336 for the intensity input.
acmat ac_of(std::vector<uint16_t>* buf, int frames) {
  acmat a{};
  a.window = kWindow;
  a.n_frames = int16_t(frames);
  a.matrix = buf->data();
  a.size = int32_t(buf->size());
  return a;
}

// The same borrowed view for a height map; the vector keeps ownership of the storage.
datamat map_of(std::vector<int32_t>* buf) {
  datamat m{};
  m.window = kWindow;
  m.matrix = buf->data();
  m.size = int32_t(buf->size());
  return m;
}

void BM_AcIntensity(benchmark::State& state) {
  std::vector<uint16_t> frames(size_t(kSide) * kSide * kFrames), out(size_t(kSide) * kSide);
  // The hash takes two ints, so the running index is split into a distinct pair, 5000 becoming
  // (907, 1). The remainder keeps samples within 0 to 4095.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = uint16_t(bench::mix(int(i % 4093), int(i / 4093)) % 4096);
  acmat src = ac_of(&frames, kFrames), dst = ac_of(&out, 1);
  for (auto _ : state) {
    uint8_t sat;
    if (mt_ac_intensity(&src, &dst, &sat) != 0) state.SkipWithError("intensity failed");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AcIntensity)->Unit(benchmark::kMillisecond);

void BM_AcFlat(benchmark::State& state) {
  std::vector<uint16_t> frame(size_t(kSide) * kSide, 1000);
  std::vector<double> mult(frame.size());
  // Multipliers run from 1.000 to 1.099 in steps of 0.001, so a sample of 1000 stays far below the
  // uint16_t limit.
  for (size_t i = 0; i < mult.size(); ++i) mult[i] = 1.0 + double(bench::mix(int(i), 7) % 100) / 1000;
  doublemat m{};
  m.window = kWindow;
  m.matrix = mult.data();
  m.size = int32_t(mult.size());
  acmat a = ac_of(&frame, 1);
  for (auto _ : state) {
    state.PauseTiming();
    // The frame is both input and result; without this refill the multipliers would compound from
    // run to run.
    std::fill(frame.begin(), frame.end(), uint16_t(1000));
    state.ResumeTiming();
    if (mt_ac_flat(&a, &m) != 0) state.SkipWithError("flat failed");
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_AcFlat)->Unit(benchmark::kMillisecond);

// Results go to a second buffer, so the input needs no refill between runs.
void BM_SlopeMap(benchmark::State& state) {
  std::vector<int32_t> in = bench::make_aperture_map(), out(in.size());
  datamat a = map_of(&in), b = map_of(&out);
  for (auto _ : state) {
    if (mt_slope_map(&a, &b) != 0) state.SkipWithError("slope failed");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SlopeMap)->Unit(benchmark::kMillisecond);

void BM_RadialDerivative(benchmark::State& state) {
  std::vector<int32_t> in = bench::make_aperture_map(), out(in.size());
  datamat a = map_of(&in), b = map_of(&out);
  for (auto _ : state) {
    double scale;
    // Passed by pointer, so they are set again in each run; a centre written back by one call
    // cannot reach the next.
    int16_t cx = -1, cy = -1;
    if (mt_rotational_derivative(&a, &b, 10.0, &scale, &cx, &cy, int(state.range(0))) != 0)
      state.SkipWithError("derivative failed");
    benchmark::DoNotOptimize(out.data());
  }
}
// The argument is handed on as the derivative's last parameter, so the two rows differ in that
// alone.
BENCHMARK(BM_RadialDerivative)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
