// The focus scans' per-frame contrast kernels on 1024 x 1024 frames of 8 and 16 bits: the time
// one streamed frame costs, to set against the camera's frame period; and the fringe contrast of
// 8-bit frames of 512, 1024 and 2048 on a side, which bench/opencv_fringe_contrast_bench.py
// times beside OpenCV's dense equivalent on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "instrument/autofocus/contrast_kernels.h"

namespace {

constexpr int kFrame = 1024;

struct Scene {
  std::vector<uint8_t> a, b, mask;
  std::vector<const void*> ar, br;
  std::vector<const uint8_t*> mr;
  std::vector<int32_t> fm;
  std::vector<uint16_t> cm;
  std::vector<int32_t*> fr;
  std::vector<uint16_t*> cr;
  explicit Scene(int es, int side = kFrame)
      : a(size_t(side) * side * es), b(a.size()), mask(size_t(side) * side, 1), fm(size_t(side) * side),
        cm(fm.size()) {
    uint32_t u = 12345;
    for (size_t i = 0; i < a.size(); ++i) {
      u = u * 1664525u + 1013904223u;
      a[i] = uint8_t(u >> 24);
      b[i] = uint8_t(u >> 16);
    }
    if (es == 2)  // 12-bit values
      for (size_t i = 1; i < a.size(); i += 2) a[i] &= 0x0F, b[i] &= 0x0F;
    for (int y = 0; y < side; ++y) {
      ar.push_back(&a[size_t(y) * side * es]);
      br.push_back(&b[size_t(y) * side * es]);
      mr.push_back(&mask[size_t(y) * side]);
      fr.push_back(&fm[size_t(y) * side]);
      cr.push_back(&cm[size_t(y) * side]);
    }
  }
};

void BM_FringeContrast(benchmark::State& state) {
  const int es = int(state.range(0));
  Scene s(es);
  int32_t frame = 0;
  for (auto _ : state) {
    int64_t total = 0;
    af_fringe_contrast_frame(s.ar.data(), s.br.data(), kFrame, kFrame, ++frame, 10, s.fr.data(), s.cr.data(), &total,
                             es);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_FringeContrast)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One exposure of es bytes a value (1: 8-bit, 2: 12-bit in 16) against the one two frames
// before, at the side state.range(0).
void fringe_contrast_sided(benchmark::State& state, int es) {
  const int side = int(state.range(0));
  Scene s(es, side);
  int32_t frame = 0;
  for (auto _ : state) {
    int64_t total = 0;
    af_fringe_contrast_frame(s.ar.data(), s.br.data(), side, side, ++frame, 10, s.fr.data(), s.cr.data(), &total, es);
    benchmark::DoNotOptimize(total);
  }
}
void BM_FringeContrast8(benchmark::State& state) { fringe_contrast_sided(state, 1); }
void BM_FringeContrast16(benchmark::State& state) { fringe_contrast_sided(state, 2); }
BENCHMARK(BM_FringeContrast8)->ArgName("side")->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FringeContrast16)->ArgName("side")->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_ImageContrast(benchmark::State& state) {
  const int es = int(state.range(0));
  Scene s(es);
  int32_t frame = 0;
  for (auto _ : state) {
    int64_t total = 0;
    af_image_contrast_frame(s.ar.data(), kFrame, kFrame, ++frame, s.mr.data(), s.fr.data(), s.cr.data(), &total, es);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ImageContrast)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
