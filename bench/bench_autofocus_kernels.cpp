// The focus scans' per-frame contrast kernels on 1024 x 1024 frames of 8 and 16 bits: the time
// one streamed frame costs, to set against the camera's frame period.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "instrument/autofocus/contrast_kernels.h"

namespace {

constexpr int kSide = 1024;

struct Scene {
  std::vector<uint8_t> a, b, mask;
  std::vector<const void*> ar, br;
  std::vector<const uint8_t*> mr;
  std::vector<int32_t> fm;
  std::vector<uint16_t> cm;
  std::vector<int32_t*> fr;
  std::vector<uint16_t*> cr;
  explicit Scene(int es) : a(size_t(kSide) * kSide * es), b(a.size()), mask(size_t(kSide) * kSide, 1),
                           fm(size_t(kSide) * kSide), cm(fm.size()) {
    uint32_t u = 12345;
    for (size_t i = 0; i < a.size(); ++i) {
      u = u * 1664525u + 1013904223u;
      a[i] = uint8_t(u >> 24);
      b[i] = uint8_t(u >> 16);
    }
    if (es == 2)  // 12-bit values
      for (size_t i = 1; i < a.size(); i += 2) a[i] &= 0x0F, b[i] &= 0x0F;
    for (int y = 0; y < kSide; ++y) {
      ar.push_back(&a[size_t(y) * kSide * es]);
      br.push_back(&b[size_t(y) * kSide * es]);
      mr.push_back(&mask[size_t(y) * kSide]);
      fr.push_back(&fm[size_t(y) * kSide]);
      cr.push_back(&cm[size_t(y) * kSide]);
    }
  }
};

void BM_FringeContrast(benchmark::State& state) {
  const int es = int(state.range(0));
  Scene s(es);
  int32_t frame = 0;
  for (auto _ : state) {
    int64_t total = 0;
    af_fringe_contrast_frame(s.ar.data(), s.br.data(), kSide, kSide, ++frame, 10, s.fr.data(), s.cr.data(), &total,
                             es);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_FringeContrast)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ImageContrast(benchmark::State& state) {
  const int es = int(state.range(0));
  Scene s(es);
  int32_t frame = 0;
  for (auto _ : state) {
    int64_t total = 0;
    af_image_contrast_frame(s.ar.data(), kSide, kSide, ++frame, s.mr.data(), s.fr.data(), s.cr.data(), &total, es);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ImageContrast)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
